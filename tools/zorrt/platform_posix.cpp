#include "platform.h"

#include <fcntl.h>
#include <link.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zorrt_tool::platform {
namespace {

// As many links as the kernel follows in one lookup before it gives ELOOP.
constexpr int kMostLinks = 40;

std::string folderPrefixOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool readLink(const std::string& path, std::string& target)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

class Descriptor final {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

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

unsigned permissionsForNewFile()
{
    // The umask can only be read by setting it; the tool's other thread makes no file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool resolveLinks(const std::string& path, std::string& target, std::string& reason)
{
    target = path;
    for (int followed = 0; fileKind(target) == FileKind::Link; ++followed) {
        std::string next;
        if (followed == kMostLinks || !readLink(target, next)) {
            reason = errorText(followed == kMostLinks ? ELOOP : errno);
            return false;
        }
        target = next.rfind('/', 0) == 0 ? next : folderPrefixOf(target) + next;
    }
    return true;
}

DirectWrite writeToExisting(const std::string& path, const unsigned char* data, std::size_t size,
                            std::string& reason)
{
    // Without O_NONBLOCK, opening a FIFO waits for its reader, as a shell does.
    Descriptor file(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
        reason = errorText(errno);
        return DirectWrite::Failed;
    }
    if (S_ISREG(status.st_mode))
        return DirectWrite::IsRegular;
    while (size > 0) {
        const ssize_t written = ::write(file.get(), data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            reason = errorText(written < 0 ? errno : EIO);
            return DirectWrite::Failed;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    if (::close(file.release()) != 0 && errno != EINTR) {
        reason = errorText(errno);
        return DirectWrite::Failed;
    }
    return DirectWrite::Written;
}

std::string makePrivateFolder(const std::string& parent, const std::string& prefix,
                              std::string& reason)
{
    std::string pattern =
        parent + (parent.empty() || parent.back() != '/' ? "/" : "") + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        reason = errorText(errno);
        return "";
    }
    return pattern;
}

bool removeTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    return fileKind(path) == FileKind::Missing;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

void setTemporaryFolder(const std::string& folder) { ::setenv("TMPDIR", folder.c_str(), 1); }

std::string errorText(int error) { return std::generic_category().message(error); }

std::vector<std::string> loadedObjects()
{
    std::vector<std::string> paths;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            return 0;
        },
        &paths);
    return paths;
}

std::string realPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved.string();
}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int terminalColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80;
    return size.ws_col;
}

bool fileSize(const std::string& path, std::uint64_t& size)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

}  // namespace zorrt_tool::platform
