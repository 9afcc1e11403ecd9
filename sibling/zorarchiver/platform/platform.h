// The calls on the archive's side that zorarchiver makes, and the rules of the system's names;
// platform_posix.cpp holds them for POSIX systems, platform_windows.cpp for Windows. The
// destination's side is destination.h.
#ifndef ZORARCHIVER_PLATFORM_H
#define ZORARCHIVER_PLATFORM_H

#include <system_error.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorarchiver {

enum class ArchiveFailureKind {
    None,
    CannotOpen,      // the system refused: `system` says why
    Folder,          // a folder stands at the path
    NotRegularFile,  // a device, a pipe or anything else that is no file on disk
    Empty,
};

// Why an archive could not be opened for reading.
struct ArchiveFailure : zorcommon::Failure<ArchiveFailureKind> {
    using Failure::Failure;

    // The reason for people, to follow the archive's name.
    std::string describe() const
    {
        switch (kind) {
        case ArchiveFailureKind::Folder: return "it is a folder, not an archive";
        case ArchiveFailureKind::NotRegularFile: return "it is not a regular file, not an archive";
        case ArchiveFailureKind::Empty: return "it is empty, not an archive";
        case ArchiveFailureKind::CannotOpen:
        case ArchiveFailureKind::None: break;
        }
        return "cannot open the archive: " + system.text;
    }
};

// An archive opened once for reading: the format reader and any check of its layout read the
// same file, whatever happens to its name meanwhile.
class ArchiveFile {
public:
    ArchiveFile() = default;
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Fails for anything but a readable, non-empty regular file.
    ArchiveFailure open(const std::string& path);
    std::uint64_t size() const { return size_; }
    // Exactly size bytes at offset, or false.
    bool readAt(std::uint64_t offset, void* into, std::size_t size) const;

private:
    std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE on Windows
    std::uint64_t size_ = 0;
};

// A path the caller gave (an archive's), as UTF-8 for messages: read in the ANSI code page on
// Windows, the bytes themselves elsewhere.
std::string givenPathText(std::string_view path);

// The cores this process may run on; at least 1.
unsigned availableCores();

// Whether c separates the components of a path given by the caller ('/', and '\\' on Windows).
bool isPathSeparator(char c);
// The last component of path: what follows its last separator (or a drive's colon on Windows).
std::string lastComponent(const std::string& path);

// Whether names follow Windows' rules here: trailing dots and blanks dropped, device names
// reserved, letter case ignored.
bool windowsNames();

// The longest component of a name the system creates, in the units componentLength counts:
// NAME_MAX bytes on POSIX (the destination's own pathconf is not there to ask when testing),
// 255 UTF-16 units of the converted name on Windows.
struct ComponentLimit {
    std::size_t most;
    const char* units;  // "bytes": for messages
};
ComponentLimit componentLimit();
std::size_t componentLength(std::string_view utf8);

// Letter case folded as the file system compares names, and letters composed as Windows shows
// them (so that an "é" of one character and one of "e" and an accent fold alike); only
// meaningful with windowsNames().
std::string caseFolded(const std::string& utf8);
// The letters of utf8 composed (Unicode's form C) where names follow Windows' rules; utf8 itself
// elsewhere.
std::string composed(const std::string& utf8);

// A name or link target stored in an archive, as UTF-8 where names on disk are UTF-8 (and as the
// bytes themselves where names on disk are bytes); utf8 says the archive stored it as UTF-8.
// Otherwise it is in the archive's legacy code page (the OEM one on Windows).
std::string storedName(const std::string& bytes, bool utf8);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_PLATFORM_H
