// The tool's file-system, console and process calls that differ between systems;
// platform_posix.cpp and platform_windows.cpp implement them. Narrow names are what the
// libraries take: bytes as given on POSIX, the ANSI code page on Windows.
#ifndef ZORRT_TOOL_PLATFORM_H
#define ZORRT_TOOL_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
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

enum class Exposure { OwnerOnly, ReadableByOthers, WritableByOthers };
// Who besides the owner may read or write the file path names (links followed): the group
// and other bits on POSIX; on Windows any account but the owner, SYSTEM and Administrators
// that the file's access list lets in. OwnerOnly also when it cannot be told.
Exposure exposureOf(const std::string& path);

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

// Creates the file name exclusively, readable and writable by its owner, after replacing the
// six X before its last suffixLength characters with a unique text. A descriptor open for
// writing (not inherited by children), or -1 with errno set.
int createUniqueFile(std::string& name, std::size_t suffixLength);
// Writes all of data to descriptor; false with errno set.
bool writeAll(int descriptor, const void* data, std::size_t size);
// Asks the system to start writing size bytes at offset of descriptor to disk now, so that the
// flush at the end finds less left to write. Only advice: nothing on Windows.
void startWriteback(int descriptor, std::uint64_t offset, std::uint64_t size);
enum class CopyEnd { Done, ReadFailed, WriteFailed, Unsupported };
// Copies stream from its position to its end to descriptor inside the kernel (errno set on a
// failure); copied hears of each piece. Unsupported, with nothing moved, where the system
// cannot copy between the two (a pipe, another file system, Windows). Nothing may have been
// read from stream through its buffer before.
CopyEnd copyInKernel(std::FILE* stream, int descriptor,
                     const std::function<void(std::size_t bytes)>& copied);
// Sets the permission bits (on Windows only the owner's write bit counts: read-only), flushes
// to disk when durable, and closes descriptor in any case; false with errno set.
bool finishFile(int descriptor, unsigned permissions, bool durable);
void closeFile(int descriptor);
// Renames from to target, replacing an existing target only when replace is true (otherwise
// errno is EEXIST), and makes the rename durable. False with errno set.
bool moveIntoPlace(const std::string& from, const std::string& target, bool replace);

// Opens the file path with the C library's mode ("rb"); null with errno set.
std::FILE* openFile(const std::string& path, const char* mode);

// Where the last folder separator of path is ('/', and '\\' on Windows), or npos.
std::size_t lastSeparator(const std::string& path);
// The system's folder for temporary files when TMPDIR is not set.
std::string defaultTemporaryFolder();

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
// True when file (a real path from loadedObjects) is the library named library ("libvq"),
// with its version: from the file's name on POSIX (libvq.so.1.0.0), from the DLL's image
// header on Windows.
bool isLibrary(const std::string& file, const std::string& library, std::string& version);

// The size of the regular file path, or false.
bool fileSize(const std::string& path, std::uint64_t& size);
// The local time of seconds; false when it has none.
bool localTime(std::time_t seconds, std::tm& parts);

// Catches the interrupts (SIGINT, SIGTERM and SIGHUP on POSIX; Ctrl+C, Ctrl+Break and the
// console's closing on Windows) for the life of the object: cleanup runs on a thread of its
// own, then the process ends as the interrupt would have ended it (POSIX: by the signal, a
// shell shows 128 + N; Windows: status STATUS_CONTROL_C_EXIT). An interrupt ignored by whoever
// started the tool stays ignored.
class InterruptWatcher final {
public:
    // Holds interrupts back from now on; they wait until start. Make it before any thread.
    InterruptWatcher();
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    void start(std::function<void()> cleanup);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_PLATFORM_H
