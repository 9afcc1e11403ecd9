#include "platform.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorarchiver {
namespace {

// Why path is no archive, from its status; none for a regular file with data.
ArchiveFailure notAnArchive(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return ArchiveFailure(ArchiveFailureKind::Folder);
    if (!S_ISREG(st.st_mode))
        return ArchiveFailure(ArchiveFailureKind::NotRegularFile);
    if (st.st_size == 0)
        return ArchiveFailure(ArchiveFailureKind::Empty);
    return ArchiveFailure();
}

ArchiveFailure cannotOpen()
{
    return ArchiveFailure(ArchiveFailureKind::CannotOpen, zorcommon::lastErrnoError());
}

}  // namespace

ArchiveFile::~ArchiveFile()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

ArchiveFailure ArchiveFile::open(const std::string& path)
{
    // Looked at before opening, so that a FIFO or a device is never opened.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return cannotOpen();
    if (const ArchiveFailure failure = notAnArchive(st))
        return failure;
    handle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (handle_ < 0 || ::fstat(static_cast<int>(handle_), &st) != 0)
        return cannotOpen();
    size_ = static_cast<std::uint64_t>(st.st_size);
    return notAnArchive(st);
}

bool ArchiveFile::readAt(std::uint64_t offset, void* into, std::size_t size) const
{
    char* to = static_cast<char*>(into);
    while (size != 0) {
        const ssize_t got =
            ::pread(static_cast<int>(handle_), to, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

std::string givenPathText(std::string_view path) { return std::string(path); }

unsigned availableCores()
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

bool isPathSeparator(char c) { return c == '/'; }

std::string lastComponent(const std::string& path)
{
    const std::string::size_type at = path.find_last_of('/');
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool windowsNames() { return false; }

ComponentLimit componentLimit()
{
#ifdef NAME_MAX
    return ComponentLimit{NAME_MAX, "bytes"};
#else
    return ComponentLimit{255, "bytes"};
#endif
}

std::size_t componentLength(std::string_view utf8) { return utf8.size(); }

// Letters of ASCII only: enough for the Windows rules that the tests check here.
std::string caseFolded(const std::string& utf8)
{
    std::string folded = utf8;
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return folded;
}

std::string composed(const std::string& utf8) { return utf8; }

// Names on disk are bytes: the archive's own, whatever it says of their encoding.
std::string storedName(const std::string& bytes, bool) { return bytes; }

}  // namespace zorarchiver
