// The calls on the archive's side that zorarchiver makes; platform_posix.cpp holds them for
// POSIX systems, and a Windows build swaps that one file. The destination's side is
// destination.h.
#ifndef ZORARCHIVER_PLATFORM_H
#define ZORARCHIVER_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorarchiver {

// An archive opened once for reading: the format reader and any check of its layout read the
// same file, whatever happens to its name meanwhile.
class ArchiveFile {
public:
    ArchiveFile() = default;
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // False with the reason set for anything but a readable, non-empty regular file.
    bool open(const std::string& path, std::string& reason);
    int descriptor() const { return fd_; }
    std::uint64_t size() const { return size_; }
    // Exactly size bytes at offset, or false.
    bool readAt(std::uint64_t offset, void* into, std::size_t size) const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The cores this process may run on; at least 1.
unsigned availableCores();

// The folder holding path, and its last component, split at the last separator.
std::string parentOf(const std::string& path);
std::string lastComponent(const std::string& path);

// While it lives, the calling thread converts names as UTF-8, whatever the process's locale:
// libarchive cannot otherwise give a UTF-8 entry name in the "C" locale. Other threads and the
// process's locale are untouched.
class Utf8NamesScope {
public:
    Utf8NamesScope();
    ~Utf8NamesScope();
    Utf8NamesScope(const Utf8NamesScope&) = delete;
    Utf8NamesScope& operator=(const Utf8NamesScope&) = delete;

private:
    void* made_ = nullptr;
    void* previous_ = nullptr;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_PLATFORM_H
