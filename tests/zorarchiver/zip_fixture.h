// What the zorarchiver tests share: a temporary folder, zips crafted with libarchive's writer,
// and handlers that collect what the library reports.
#ifndef ZORARCHIVER_TESTS_ZIP_FIXTURE_H
#define ZORARCHIVER_TESTS_ZIP_FIXTURE_H

#include "temporary_folder.h"

#include <zorarchiver.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zortest {

namespace fs = std::filesystem;

typedef testing_support::TemporaryFolder TempFolder;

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

// Writes entries as a zip with libarchive; options go to archive_write_set_options.
void writeZip(const fs::path& zip, const std::vector<ZipEntry>& entries,
              const std::string& options = "", const char* passphrase = nullptr);
// Sets the Unix mode of an entry in the zip's central directory, for the types libarchive's
// zip writer refuses to write (FIFOs, devices, sockets).
void patchCentralMode(const fs::path& zip, const std::string& name, unsigned mode);
// Calls patch(bytes, at) for the central directory record of name (at its offset in bytes),
// then writes the zip back; throws when the zip has no such record.
void patchCentral(const fs::path& zip, const std::string& name,
                  const std::function<void(std::string& bytes, std::size_t at)>& patch);
// Little-endian fields of zip records.
std::uint32_t get32(const std::string& bytes, std::size_t at);
void put32(std::string& bytes, std::size_t at, std::uint32_t value);
// A zip whose entries overlap: "outer" stores the whole local record of "inner", and inner's
// central record points into it. scratch is a folder for the pieces.
void writeOverlappingZip(const fs::path& zip, const fs::path& scratch);

std::string readAll(const fs::path& path);
void writeAll(const fs::path& path, const std::string& data);
std::string pseudoRandom(std::size_t size, std::uint32_t seed);
// Names under folder, relative, '/'-separated, sorted; folders end in '/'.
std::vector<std::string> listTree(const fs::path& folder);

// Sets the process's umask while it lives, so that tests of modes do not depend on the machine.
class UmaskScope {
public:
    explicit UmaskScope(unsigned mask);
    ~UmaskScope();
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    unsigned previous_;
};

// Installs collecting handlers while it lives, and empty ones afterwards.
class Capture {
public:
    Capture();
    ~Capture();
    std::vector<std::string> errors;
    std::vector<std::string> output;
    std::string allErrors() const;
};

}  // namespace zortest

#endif  // ZORARCHIVER_TESTS_ZIP_FIXTURE_H
