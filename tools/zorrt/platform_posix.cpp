/*
 * Does the tool's file-system and signal work with POSIX calls, some of them Linux's own, and
 * reports failures through errno or a reason text. The output calls build on each other:
 * createUniqueFile, then writeAll or copyInKernel, then finishFile, which closes the descriptor,
 * and at last moveIntoPlace. resolveLinks and fileKind tell which name an output really has and
 * what is there, and writeToExisting serves FIFOs and devices. InterruptWatcher blocks its signals
 * in the constructor, so that its one thread can take them with sigwait and run the cleanup as
 * ordinary code, free of the limits on signal handlers.
 */
#include "platform.h"

#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

namespace zorrt_tool::platform {
namespace {

// As many links as the kernel follows in one lookup before it gives ELOOP.
constexpr int kMostLinks = 40;

// The constructor of InterruptWatcher goes through these in order; the first one not ignored
// becomes the wake signal, normally SIGINT.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

std::string folderPrefixOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    // The slash stays, so resolveLinks can append a relative link target as it stands: "a/b" gives
    // "a/".
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // A slash at 0 means a name in the root: "/x" has to give "/", as the empty text before the
    // slash names no folder to open.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename durable; a failure here loses nothing that is not already on disk.
void syncFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// Renames without ever replacing target: renameat2 where the file system has it, else a hard
// link (which fails on an existing target) and the removal of the old name.
bool renameNoReplace(const std::string& from, const std::string& target)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL and ENOSYS mean that the file system or the kernel lacks the flag, so the hard link
    // below gets a try. Other errors are final, EEXIST among them, and errno stays as it is for
    // the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    if (::link(from.c_str(), target.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

bool isIgnored(int number)
{
    struct sigaction current {};
    return ::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Ends the process by number with its default action, as if nothing had blocked it.
[[noreturn]] void endBy(int number)
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(number, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    // The watcher thread runs with number blocked, so raise alone would leave it pending. The
    // default action is back before the unblocking, and a shell then shows 130 for SIGINT, which
    // is 2.
    sigaddset(&only, number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
    ::_exit(128 + number);  // only if the signal did not end the process
}

bool readLink(const std::string& path, std::string& target)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        // readlink cuts a long target off without saying so and adds no terminator, so a full
        // buffer may hold only a part. A target of 255 bytes fits the first 256; one of 256 fills
        // them and is read again with room for 512.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Closes its descriptor at the end of the scope, which covers the early returns of
// writeToExisting; copying is barred because two owners would close the same number twice.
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
    // lstat looks at the link itself; stat would report its target, and resolveLinks would find no
    // link to follow.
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

Exposure exposureOf(const std::string& path)
{
    unsigned permissions = 0;
    if (!permissionsOf(path, permissions))
        return Exposure::OwnerOnly;
    // Reading is tested first and outweighs writing: 0666 gives ReadableByOthers, 0620
    // WritableByOthers, 0600 OwnerOnly.
    if ((permissions & 0044) != 0)
        return Exposure::ReadableByOthers;
    return (permissions & 0022) != 0 ? Exposure::WritableByOthers : Exposure::OwnerOnly;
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
    // With a umask of 022 this is 0644.
    return 0666 & ~mask;
}

bool resolveLinks(const std::string& path, std::string& target, std::string& reason)
{
    target = path;
    // Follows up to 40 links; a 41st gives ELOOP, which also ends a loop. A missing name is not a
    // link, so a dangling link comes out as its missing target.
    for (int followed = 0; fileKind(target) == FileKind::Link; ++followed) {
        std::string next;
        if (followed == kMostLinks || !readLink(target, next)) {
            // At the limit readLink was not called, so errno says nothing about it.
            reason = errorText(followed == kMostLinks ? ELOOP : errno);
            return false;
        }
        // A relative target counts from the folder of the link: "a/b" pointing to "../c" becomes
        // "a/../c".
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
    // fstat asks about what was really opened, so the answer holds even if path has changed since
    // the caller looked. A link already fails at open, because of O_NOFOLLOW.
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
            // A write of 0 bytes sets no errno, so EIO is given; repeating it might never end.
            reason = errorText(written < 0 ? errno : EIO);
            return DirectWrite::Failed;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    // Closed by hand because an error may show up only here; release keeps the destructor from
    // closing it again. After EINTR Linux has already let go of the descriptor, so that is no
    // failure.
    if (::close(file.release()) != 0 && errno != EINTR) {
        reason = errorText(errno);
        return DirectWrite::Failed;
    }
    return DirectWrite::Written;
}

std::string makePrivateFolder(const std::string& parent, const std::string& prefix,
                              std::string& reason)
{
    // mkdtemp fills in the six X in this very text and makes the folder with mode 0700. "/tmp" and
    // "/tmp/" lead to the same place, an empty parent to the root.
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
    // Errors of remove_all are dropped and this look decides, so a path that was not there to
    // begin with counts as gone.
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
            // The main program is listed with an empty name and is left out.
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

bool fileSize(const std::string& path, std::uint64_t& size)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

int createUniqueFile(std::string& name, std::size_t suffixLength)
{
    // mkostemps writes into its argument, so it gets a copy with a terminator; name changes only
    // on success.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int descriptor = ::mkostemps(buffer.data(), static_cast<int>(suffixLength), O_CLOEXEC);
    if (descriptor >= 0)
        name = buffer.data();
    return descriptor;
}

bool writeAll(int descriptor, const void* data, std::size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void startWriteback(int descriptor, std::uint64_t offset, std::uint64_t size)
{
    ::sync_file_range(descriptor, static_cast<off_t>(offset), static_cast<off_t>(size),
                      SYNC_FILE_RANGE_WRITE);
}

CopyEnd copyInKernel(std::FILE* stream, int descriptor,
                     const std::function<void(std::size_t bytes)>& copied)
{
    // Page cache to page cache, without the two copies through the process.
    const int from = ::fileno(stream);
    for (;;) {
        // Null offsets make the call use and advance both file positions, so each round goes on
        // where the last one ended. A round moves at most 8 MiB, which lets copied report progress
        // in between.
        const ssize_t moved = ::copy_file_range(from, nullptr, descriptor, nullptr, 1 << 23, 0);
        if (moved > 0) {
            if (copied)
                copied(static_cast<std::size_t>(moved));
            continue;
        }
        if (moved == 0)
            return CopyEnd::Done;
        if (errno == EINTR)
            continue;
        break;
    }
    // Files it cannot copy between (a pipe, another file system, an old kernel) are refused
    // before anything moves.
    if (errno == EINVAL || errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF || errno == ETXTBSY)
        return CopyEnd::Unsupported;
    // A full disk, a file over the size limit and an exhausted quota are the output's trouble; the
    // rest is put down to reading.
    return errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? CopyEnd::WriteFailed
                                                                : CopyEnd::ReadFailed;
}

bool finishFile(int descriptor, unsigned permissions, bool durable)
{
    // The permissions are set first, so that the fsync covers them too.
    if (::fchmod(descriptor, static_cast<mode_t>(permissions)) != 0 ||
        (durable && ::fsync(descriptor) != 0)) {
        // close may change errno, and the caller is to see the first failure.
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return false;
    }
    return ::close(descriptor) == 0;
}

void closeFile(int descriptor) { ::close(descriptor); }

bool moveIntoPlace(const std::string& from, const std::string& target, bool replace)
{
    if (replace ? ::rename(from.c_str(), target.c_str()) != 0 : !renameNoReplace(from, target))
        return false;
    syncFolder(folderOf(target));
    return true;
}

std::FILE* openFile(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

std::size_t lastSeparator(const std::string& path) { return path.rfind('/'); }

std::string defaultTemporaryFolder() { return "/tmp"; }

bool isLibrary(const std::string& file, const std::string& library, std::string& version)
{
    const std::string prefix = library + ".so";
    const auto slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (name.rfind(prefix, 0) != 0)
        return false;
    // For "libvq" the prefix "libvq.so" has 8 characters; one more skips the dot, so
    // "libvq.so.1.0.0" gives "1.0.0". A plain "libvq.so" has nothing after it and gives "(no
    // version)".
    version = name.size() > prefix.size() + 1 ? name.substr(prefix.size() + 1) : "(no version)";
    return true;
}

bool localTime(std::time_t seconds, std::tm& parts)
{
    return ::localtime_r(&seconds, &parts) != nullptr;
}

struct InterruptWatcher::State {
    // This set and wakeSignal are settled before the watcher thread starts; stopping changes while
    // it runs and is therefore atomic.
    sigset_t watched;
    sigset_t previousMask;
    int wakeSignal = 0;  // one of the watched signals; 0 when none is watched
    std::atomic<bool> stopping{false};
    std::thread watcher;
};

InterruptWatcher::InterruptWatcher() : state_(std::make_unique<State>())
{
    sigemptyset(&state_->watched);
    // A signal ignored by whoever started the tool (nohup, a background job) stays ignored.
    for (const int number : kInterrupts) {
        if (isIgnored(number))
            continue;
        sigaddset(&state_->watched, number);
        if (state_->wakeSignal == 0)
            state_->wakeSignal = number;
    }
    // Blocked in this thread and so in every thread made later; only the watcher takes them.
    ::pthread_sigmask(SIG_BLOCK, &state_->watched, &state_->previousMask);
}

void InterruptWatcher::start(std::function<void()> cleanup)
{
    if (state_->wakeSignal == 0)
        return;
    State& state = *state_;
    try {
        // The thread keeps a reference to State, which the destructor honours by joining before
        // State goes. Signals that came since the constructor are still pending, and sigwait takes
        // them at once.
        state.watcher = std::thread([&state, cleanup = std::move(cleanup)] {
            for (;;) {
                int number = 0;
                if (::sigwait(&state.watched, &number) != 0)
                    continue;
                // The destructor's wake-up is a signal like any other; this flag tells it apart,
                // and cleanup must not run for it.
                if (state.stopping)
                    return;
                cleanup();
                endBy(number);
            }
        });
    } catch (const std::system_error&) {
        // Without a watcher the signals must not stay blocked: they end the tool as before.
        state.wakeSignal = 0;
        ::pthread_sigmask(SIG_SETMASK, &state.previousMask, nullptr);
    }
}

InterruptWatcher::~InterruptWatcher()
{
    if (state_->watcher.joinable()) {
        // Set before the signal is sent, or the watcher could take the wake-up for an interrupt
        // and end the process.
        state_->stopping = true;
        ::pthread_kill(state_->watcher.native_handle(), state_->wakeSignal);
        state_->watcher.join();
    }
    // A signal that came after the watcher stopped now ends the process as usual.
    ::pthread_sigmask(SIG_SETMASK, &state_->previousMask, nullptr);
}

}  // namespace zorrt_tool::platform
