// Zips written with libarchive's writer, whole or entry by entry, and the byte patches that
// make them lie. raw_zip.h crafts the records themselves.
#ifndef ZORRT_TEST_SUPPORT_ZIP_BUILDER_H
#define ZORRT_TEST_SUPPORT_ZIP_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct archive;
struct archive_entry;

namespace testing_support {

// The type bits of an entry's Unix mode in a zip, whatever the system the tests run on.
const unsigned kRegularFile = 0100000;
const unsigned kFolderType = 0040000;
const unsigned kSymbolicLinkType = 0120000;
const unsigned kTypeBits = 0170000;

// One entry of a crafted zip. mode holds the type bits and permissions (kRegularFile | 0644...).
struct ZipEntry {
    std::string name;  // UTF-8, stored as given
    unsigned mode;
    std::string data;      // a file's contents
    std::string link;      // a symbolic link's target
    std::string hardlink;  // a hard link's target
};

ZipEntry file(const std::string& name, const std::string& data, unsigned perm = 0644);
ZipEntry folder(const std::string& name, unsigned perm = 0755);
ZipEntry symbolicLink(const std::string& name, const std::string& target);
ZipEntry hardLink(const std::string& name, const std::string& target);

// Without a declared size, libarchive follows a file's data with a data descriptor.
enum class Sizes { Declared, Undeclared };

// A zip being written. Every entry is dated 2023-11-14 and named in UTF-8, flagged as such
// whatever the locale. Failures throw std::runtime_error naming the zip.
class ZipWriter {
public:
    // options go to archive_write_set_options ("zip:compression=store"); a passphrase encrypts.
    explicit ZipWriter(const std::filesystem::path& zip, const std::string& options = "",
                       const char* passphrase = nullptr);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void add(const ZipEntry& entry, Sizes sizes = Sizes::Declared);
    // A regular file of size bytes, given by the calls to write that follow: for files too large
    // to hold in memory.
    void startFile(const std::string& name, std::uint64_t size, unsigned perm = 0644);
    void write(const void* data, std::size_t size);
    // Writes the central directory; the zip is incomplete without it.
    void close();

private:
    void start(const ZipEntry& entry, std::optional<std::uint64_t> size);
    [[noreturn]] void fail(const std::string& subject) const;

    std::string path_;
    std::string current_;  // the entry being written, for messages
    archive* writer_;
    archive_entry* entry_;
};

// Writes entries as a zip; options and passphrase as for ZipWriter.
void writeZip(const std::filesystem::path& zip, const std::vector<ZipEntry>& entries,
              const std::string& options = "", const char* passphrase = nullptr);

// Sets the Unix mode of an entry in the zip's central directory, for the types libarchive's
// zip writer refuses to write (FIFOs, devices, sockets).
void patchCentralMode(const std::filesystem::path& zip, const std::string& name, unsigned mode);
// Calls patch(bytes, at) for the central directory record of name (at its offset in bytes),
// then writes the zip back; throws when the zip has no such record.
void patchCentral(const std::filesystem::path& zip, const std::string& name,
                  const std::function<void(std::string& bytes, std::size_t at)>& patch);
// A little-endian field of a zip record (raw_zip.h's patch32 writes one).
std::uint32_t get32(const std::string& bytes, std::size_t at);
// A zip whose entries overlap: "outer" stores the whole local record of "inner", and inner's
// central record points into it. scratch is a folder for the pieces.
void writeOverlappingZip(const std::filesystem::path& zip, const std::filesystem::path& scratch);

}  // namespace testing_support

#endif  // ZORRT_TEST_SUPPORT_ZIP_BUILDER_H
