/*
 * Provides the temporary directory, random bytes and private file creation through POSIX calls.
 * Random bytes come from getrandom, and /dev/urandom takes over only when the kernel does not have
 * that call. Descriptors opened here are held by a FileDescriptor, so every return path closes
 * them.
 */
#include "platform.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vq {
namespace {

// Owns one descriptor; the negative result of a failed open may be held too and is not closed.
// Copying is deleted because two owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool readFully(int fd, unsigned char* data, size_t size)
{
    while (size > 0) {
        ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        // A result of 0 is end of file; without treating it as failure the loop would never end.
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// For kernels older than getrandom.
bool fillFromUrandom(unsigned char* data, size_t size)
{
    FileDescriptor urandom(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    return urandom.get() >= 0 && readFully(urandom.get(), data, size);
}

}  // namespace

std::string temporaryDirectory()
{
    const char* tmpdir = std::getenv("TMPDIR");
    std::string directory = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    // The directory is never empty here, since an empty TMPDIR gives "/tmp", so back() is valid.
    if (directory.back() != '/')
        directory += '/';
    return directory;
}

bool fillRandom(unsigned char* data, size_t size)
{
    while (size > 0) {
        // May deliver fewer bytes than asked, so the loop goes on with the remainder.
        ssize_t got = ::getrandom(data, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == ENOSYS)
            return fillFromUrandom(data, size);
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

CreateResult createPrivateFile(const std::string& path)
{
    // O_EXCL makes the test for an existing name and the creation one step, so two processes
    // cannot both get Created for one path.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               S_IRUSR | S_IWUSR));
    if (file.get() < 0)
        return errno == EEXIST ? CreateResult::Exists : CreateResult::Failed;
    // The umask may have narrowed the mode; owner read and write is what callers rely on.
    if (::fchmod(file.get(), S_IRUSR | S_IWUSR) != 0) {
        ::unlink(path.c_str());
        return CreateResult::Failed;
    }
    return CreateResult::Created;
}

// The locale variables are the only word a POSIX system has on the user's language.
bool userInterfaceIsJapanese() { return false; }

}  // namespace vq
