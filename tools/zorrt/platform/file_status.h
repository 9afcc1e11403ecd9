// What the tool learns of a file before it reads or replaces one: its kind, permission bits and
// size, and who besides its owner may get at it (file_status_posix.cpp, file_status_windows.cpp).
// Narrow names are what the libraries take: bytes as given on POSIX, the ANSI code page on
// Windows.
#ifndef ZORRT_TOOL_FILE_STATUS_H
#define ZORRT_TOOL_FILE_STATUS_H

#include <system_error.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace zorrt_tool::platform {

enum class FileKind { Missing, Regular, Directory, Link, Other };

// What path names, links not followed. Missing also when it cannot be looked at.
FileKind fileKind(const std::string& path);

// The permission bits of the file path names (links followed); false when there is none.
bool permissionsOf(const std::string& path, unsigned& permissions);
// True when path names a regular file (links followed).
bool isRegularFile(const std::string& path);
// The size of the regular file path, or false.
bool fileSize(const std::string& path, std::uint64_t& size);
// The permission bits of a new file as the umask leaves them (0666 without an umask).
unsigned permissionsForNewFile();

enum class Exposure { OwnerOnly, ReadableByOthers, WritableByOthers };
// Who besides the owner may read or write the file path names (links followed): the group
// and other bits on POSIX; on Windows any account but the owner, SYSTEM and Administrators
// that the file's access list lets in. OwnerOnly also when it cannot be told.
Exposure exposureOf(const std::string& path);

// Opens the file path for reading bytes as they are; null with error set.
std::FILE* openForReading(const std::string& path, zorcommon::SystemError& error);

// What tells a regular file's version apart: which file it is, its size and the times of its
// last change. Equal identities of an open file mean its bytes were not written in between.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the system's own units
    std::int64_t changed = 0;

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && number == other.number && size == other.size &&
               modified == other.modified && changed == other.changed;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of the open file; false when it cannot be told. Where the system stamps changes
// only to a coarse clock tick, this first waits until a change made from now on would show.
bool identityOf(std::FILE* file, FileIdentity& identity);

// For a std::unique_ptr that owns what openForReading opened.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_FILE_STATUS_H
