// Entries of any format that libarchive reads, handed to the extraction engine: libarchive
// recognises the format, decompresses and checks the data.
#ifndef ZORARCHIVER_LIBARCHIVE_SOURCE_H
#define ZORARCHIVER_LIBARCHIVE_SOURCE_H

#include "extraction.h"

struct archive;

namespace zorarchiver {

class LibarchiveSource final : public EntrySource {
public:
    // enableFormat is one of libarchive's archive_read_support_format_* functions; formatName
    // is the word for it in messages.
    LibarchiveSource(int (*enableFormat)(archive*), const char* formatName);
    ~LibarchiveSource() override;
    LibarchiveSource(const LibarchiveSource&) = delete;
    LibarchiveSource& operator=(const LibarchiveSource&) = delete;

    // Reads the archive from fd, which stays open and owned by the caller. False with the
    // reason set when the archive is not of the format or cannot be read.
    bool open(int fd, std::string& reason);

    Next next(Entry& entry) override;
    Block readBlock(const void*& data, std::size_t& size, std::uint64_t& offset) override;
    std::string errorText() const override;
    bool isEncrypted() const override;
    const char* formatName() const override { return formatName_; }

private:
    archive* archive_;
    const char* formatName_;
    bool first_ = true;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_LIBARCHIVE_SOURCE_H
