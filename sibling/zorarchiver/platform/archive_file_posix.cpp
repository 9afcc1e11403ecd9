#include "archive_file.h"

#include <cerrno>

#include <fcntl.h>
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

ArchiveFailure ArchiveFile::open(const std::string& path)
{
    // Looked at before opening, so that a FIFO or a device is never opened.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return cannotOpen();
    if (const ArchiveFailure failure = notAnArchive(st))
        return failure;
    file_.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file_.valid() || ::fstat(file_.get(), &st) != 0)
        return cannotOpen();
    size_ = static_cast<std::uint64_t>(st.st_size);
    return notAnArchive(st);
}

bool ArchiveFile::readAt(std::uint64_t offset, void* into, std::size_t size) const
{
    char* to = static_cast<char*>(into);
    while (size != 0) {
        const ssize_t got = ::pread(file_.get(), to, size, static_cast<off_t>(offset));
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

}  // namespace zorarchiver
