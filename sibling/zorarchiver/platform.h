// The calls on the file system and the process that zorarchiver makes; platform_posix.cpp holds
// them for POSIX systems, and a Windows build swaps that one file.
#ifndef ZORARCHIVER_PLATFORM_H
#define ZORARCHIVER_PLATFORM_H

#include <cstdint>
#include <string>

namespace zorarchiver {

enum class PathKind { Missing, File, Folder, Other, Unreadable };

struct PathStatus {
    PathKind kind = PathKind::Missing;
    std::uint64_t size = 0;
    std::string error;  // the system's reason, for Unreadable
};

// Follows symbolic links.
PathStatus pathStatus(const std::string& path);
// Does not follow a final symbolic link (it is Other then).
PathStatus linkStatus(const std::string& path);

// mkdir -p. Empty result on success, else the system's reason.
std::string makeFolders(const std::string& path);
// The absolute path, free of symbolic links, "." and "..", of an existing folder.
std::string canonicalPath(const std::string& path, std::string& error);
// Replaces to atomically (a file or link; never a folder). Empty result on success.
std::string replaceWith(const std::string& from, const std::string& to);
// Removes a file or link if there is one; failures are of no interest to the callers.
void removeQuietly(const std::string& path);

// A file name, unique within this process and unlikely to exist, for an entry being written.
std::string temporaryName();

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
