// The tool's file-system and process calls that differ between systems; platform_posix.cpp
// implements them for POSIX.
#ifndef ZORRT_TOOL_PLATFORM_H
#define ZORRT_TOOL_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorrt_tool::platform {

enum class FileKind { Missing, Regular, Directory, Link, Other };

// What path names, links not followed. Missing also when it cannot be looked at.
FileKind fileKind(const std::string& path);

// The permission bits of the file path names (links followed); false when there is none.
bool permissionsOf(const std::string& path, unsigned& permissions);
// True when path names a regular file (links followed).
bool isRegularFile(const std::string& path);
// The permission bits of a new file as the umask leaves them (0666 without an umask).
unsigned permissionsForNewFile();

// The name that path ends at after following its last component through every link: the link
// target for a link (the target may not exist), path itself otherwise. False with a reason
// for a loop of links or an unreadable link.
bool resolveLinks(const std::string& path, std::string& target, std::string& reason);

enum class DirectWrite { Written, IsRegular, Failed };

// Writes data to the existing non-regular file path (a FIFO, a device) as a shell redirection
// would, without creating, truncating or following a link. IsRegular (nothing written) when
// path turned out to be a regular file after all.
DirectWrite writeToExisting(const std::string& path, const unsigned char* data, std::size_t size,
                            std::string& reason);

// A new folder parent/prefixXXXXXX, accessible to its owner only; empty with a reason on
// failure.
std::string makePrivateFolder(const std::string& parent, const std::string& prefix,
                              std::string& reason);
// Removes path and everything below it; true when it is gone.
bool removeTree(const std::string& path);
// Removes the file path; a missing file counts as removed.
void removeFile(const std::string& path);

// Points the libraries' temporary files at folder (TMPDIR).
void setTemporaryFolder(const std::string& folder);

std::string errorText(int error);

// The paths of the shared objects loaded into the process, in load order.
std::vector<std::string> loadedObjects();
// The file that path leads to once every link is followed (libx.so.1 to libx.so.1.2.3);
// path itself when it cannot be resolved.
std::string realPath(const std::string& path);

// True when the standard error stream is a terminal.
bool standardErrorIsTerminal();
// Columns of the terminal on standard error; 80 when it cannot tell.
int terminalColumns();
// The size of the regular file path, or false.
bool fileSize(const std::string& path, std::uint64_t& size);

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_PLATFORM_H
