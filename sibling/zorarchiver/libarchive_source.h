// Entries of any format that libarchive reads, handed to the extraction engine: libarchive
// recognises the format, decompresses and checks the data.
#ifndef ZORARCHIVER_LIBARCHIVE_SOURCE_H
#define ZORARCHIVER_LIBARCHIVE_SOURCE_H

#include "extraction.h"
#include "platform.h"

#include <memory>

struct archive;
struct archive_entry;

namespace zorarchiver {

// The entry that libarchive read as header, as extraction and listing judge it.
void describeEntry(archive_entry* header, Entry& entry);

class LibarchiveSource final : public EntrySource {
public:
    // enableFormat is one of libarchive's archive_read_support_format_* functions; formatName
    // is the word for it in messages.
    LibarchiveSource(int (*enableFormat)(archive*), const char* formatName);
    ~LibarchiveSource() override;
    LibarchiveSource(const LibarchiveSource&) = delete;
    LibarchiveSource& operator=(const LibarchiveSource&) = delete;

    // Reads file, which must outlive the source, through positioned reads of its own: several
    // sources read one file at once, each at its own offset. False with the reason set when the
    // archive is not of the format or cannot be read.
    bool open(const ArchiveFile& file, std::string& reason);

    Next next(Entry& entry) override;
    Block readBlock(const void*& data, std::size_t& size, std::uint64_t& offset) override;
    std::string errorText() const override;
    bool isEncrypted() const override;
    const char* formatName() const override { return formatName_; }

    struct Input;

private:
    archive* archive_;
    std::unique_ptr<Input> input_;
    const char* formatName_;
    bool first_ = true;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_LIBARCHIVE_SOURCE_H
