#include "platform.h"

#include <huge_pages_posix.h>

#include <string.h>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorrtcrypto::platform {
namespace {

FileFailure systemFailure(int error)
{
    return FileFailure(FileFailureKind::System, zorcommon::errnoError(error));
}

// Closes the descriptor on every path out of the function that opened it.
class Descriptor final {
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    int get() const noexcept { return fd_; }

    // Closes now, so that a failing close (a late write error) can be reported.
    int close() noexcept
    {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

}  // namespace

void wipe(void* p, std::size_t n) noexcept
{
    if (p != nullptr && n != 0)
        explicit_bzero(p, n);
}

FileFailure readFileStart(const char* path, unsigned char* buffer, std::size_t capacity,
                          std::size_t& length)
{
    length = 0;
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below as not regular.
    Descriptor file(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        return systemFailure(errno);
    struct stat status;
    if (::fstat(file.get(), &status) != 0)
        return systemFailure(errno);
    if (!S_ISREG(status.st_mode))
        return FileFailure(FileFailureKind::NotRegularFile);
    while (length < capacity) {
        ssize_t got = ::read(file.get(), buffer + length, capacity - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return systemFailure(errno);
        if (got == 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    return FileFailure();
}

FileFailure createPrivateFile(const char* path, const unsigned char* bytes, std::size_t n)
{
    Descriptor file(
        ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (file.get() < 0)
        return errno == EEXIST ? FileFailure(FileFailureKind::Exists) : systemFailure(errno);
    // The umask can only narrow the mode; fchmod makes it exactly owner read and write.
    bool ok = ::fchmod(file.get(), 0600) == 0;
    std::size_t written = 0;
    while (ok && written < n) {
        ssize_t put = ::write(file.get(), bytes + written, n - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(put);
    }
    ok = ok && ::fsync(file.get()) == 0;
    int error = ok ? 0 : errno;
    if (file.close() != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok)
        return FileFailure();
    ::unlink(path);
    return error != 0 ? systemFailure(error) : FileFailure(FileFailureKind::NotWritten);
}

void adviseLargeBuffer(void* data, std::size_t size) noexcept
{
    zorcommon::adviseHugePages(data, size);
}

}  // namespace zorrtcrypto::platform
