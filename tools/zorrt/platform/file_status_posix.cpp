#include "file_status.h"

#include <sys/stat.h>

namespace zorrt_tool::platform {

FileKind fileKind(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return FileKind::Missing;
    if (S_ISREG(status.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(status.st_mode))
        return FileKind::Directory;
    if (S_ISLNK(status.st_mode))
        return FileKind::Link;
    return FileKind::Other;
}

bool permissionsOf(const std::string& path, unsigned& permissions)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return false;
    permissions = status.st_mode & 07777;
    return true;
}

bool isRegularFile(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool fileSize(const std::string& path, std::uint64_t& size)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

unsigned permissionsForNewFile()
{
    // The umask can only be read by setting it; the tool's other thread makes no file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

Exposure exposureOf(const std::string& path)
{
    unsigned permissions = 0;
    if (!permissionsOf(path, permissions))
        return Exposure::OwnerOnly;
    if ((permissions & 0044) != 0)
        return Exposure::ReadableByOthers;
    return (permissions & 0022) != 0 ? Exposure::WritableByOthers : Exposure::OwnerOnly;
}

std::FILE* openForReading(const std::string& path, zorcommon::SystemError& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        error = zorcommon::lastErrnoError();
    return file;
}

}  // namespace zorrt_tool::platform
