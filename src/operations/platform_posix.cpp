#include "operations/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zorrt {
namespace platform {

PathKind pathKind(const char* path)
{
    struct stat status;
    if (path == nullptr || ::stat(path, &status) != 0)
        return PathKind::missing;
    if (S_ISDIR(status.st_mode))
        return PathKind::directory;
    if (S_ISREG(status.st_mode))
        return PathKind::regularFile;
    return PathKind::other;
}

std::unique_ptr<std::ifstream> openBinaryInput(const char* path)
{
    return std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
}

FileHandle openFile(const char* path, const char* mode)
{
    return FileHandle(std::fopen(path, mode));
}

namespace {

bool isFreshFileOfOurs(int descriptor)
{
    struct stat status;
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0 &&
           status.st_uid == ::geteuid() && status.st_nlink == 1;
}

}  // namespace

namespace {

// The descriptor of the file under path for writing, or -1. A name that holds nothing is created
// exclusively (O_EXCL makes no file through a link) for the owner alone; O_NONBLOCK keeps a FIFO
// planted under the name from blocking the open of what exists.
int openOrCreate(const char* path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int existing = ::open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (existing >= 0 || errno != ENOENT)
            return existing;
        const int made =
            ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (made >= 0 || errno != EEXIST)
            return made;
        // Something came under the name meanwhile: it is judged like a file that was there.
    }
    return -1;
}

}  // namespace

FileHandle openFreshTemporary(const char* path)
{
    const int descriptor = openOrCreate(path);
    if (descriptor < 0)
        return nullptr;
    const int flags = ::fcntl(descriptor, F_GETFL);
    std::FILE* file = nullptr;
    if (isFreshFileOfOurs(descriptor) && flags != -1 &&
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0)
        file = ::fdopen(descriptor, "wb");
    if (file == nullptr)
        ::close(descriptor);
    return FileHandle(file);
}

bool closeFile(FileHandle file) { return file && std::fclose(file.release()) == 0; }

void removeFile(const char* path) { std::remove(path); }

}  // namespace platform
}  // namespace zorrt
