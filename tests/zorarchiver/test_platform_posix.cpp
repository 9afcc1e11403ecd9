/*
 * Answers the tests' questions about the system with POSIX and Linux calls, and sets up the
 * conditions they need. Files are looked at with lstat, so a link is judged itself and not its
 * target. Child processes come from fork and are reaped by the function or destructor that ends
 * them. FileSizeLimit changes state of the whole process, its limit and its handling of SIGXFSZ,
 * and its destructor undoes both, so two such objects should not overlap.
 */
#include "test_platform.h"

#include <zorarchiver.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zortest {

bool narrowName(const fs::path& path, std::string& narrow)
{
    narrow = path.string();
    return true;
}

std::string longPathForm(const fs::path&, bool, std::string& why)
{
    why = "paths here have no long-path forms";
    return std::string();
}

bool windowsNames() { return false; }
bool hasModeBits() { return true; }
bool extractsSymbolicLinks() { return true; }

unsigned setUmask(unsigned mask) { return ::umask(static_cast<mode_t>(mask)); }

unsigned fileMode(const fs::path& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::int64_t modifiedSeconds(const fs::path& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

FileIdentity identityOf(const fs::path& path)
{
    FileIdentity identity;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return identity;
    identity.valid = true;
    identity.links = st.st_nlink;
    identity.device = st.st_dev;
    identity.index = st.st_ino;
    return identity;
}

std::string shortNameOf(const fs::path&) { return std::string(); }

std::string reasonFor(SystemFailure failure)
{
    switch (failure) {
    case SystemFailure::NoSuchFile: return std::strerror(ENOENT);
    case SystemFailure::NameTooLong: return std::strerror(ENAMETOOLONG);
    case SystemFailure::NameTaken: return std::strerror(EEXIST);
    }
    return std::string();
}

std::string whyNoUnwritableFolder() { return ::geteuid() == 0 ? "root may write anywhere" : ""; }

FileSizeLimit::FileSizeLimit(std::uint64_t bytes)
{
    struct rlimit saved;
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return;
    struct rlimit limited = saved;
    // Lowers the soft limit alone. The hard limit stays, so the destructor can raise the soft one
    // again without privilege.
    limited.rlim_cur = static_cast<rlim_t>(bytes);
    // Past the limit, writes fail with EFBIG instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    active_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    saved_[0] = saved.rlim_cur;
    saved_[1] = saved.rlim_max;
}

FileSizeLimit::~FileSizeLimit()
{
    if (!active_)
        return;
    struct rlimit saved;
    saved.rlim_cur = static_cast<rlim_t>(saved_[0]);
    saved.rlim_max = static_cast<rlim_t>(saved_[1]);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, SIG_DFL);
}

bool extractKilledAfter(const fs::path& zip, const fs::path& dest, std::chrono::microseconds delay)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The child leaves through _exit, which runs no exit handlers and does not flush output
        // buffers copied from the parent.
        std::unique_ptr<ZorArchReader> reader(getZipReader());
        ::_exit(reader->extractTo(zip.c_str(), dest.c_str()));
    }
    if (child < 0)
        return false;
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    // True only for a death by signal. A child that finished first stays a zombie until waitpid,
    // so the kill cannot hit another process, and its status is a normal exit.
    return WIFSIGNALED(status);
}

LivingProcess::LivingProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        for (;;)
            ::pause();
    if (child > 0)
        id_ = static_cast<std::uint64_t>(child);
}

LivingProcess::~LivingProcess()
{
    if (id_ == 0)
        return;
    ::kill(static_cast<pid_t>(id_), SIGKILL);
    ::waitpid(static_cast<pid_t>(id_), nullptr, 0);
}

std::uint64_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // Reaped, the child no longer exists, and its number names no process until the system gives
    // it out again.
    if (child < 0 || ::waitpid(child, nullptr, 0) != child)
        return 0;
    return static_cast<std::uint64_t>(child);
}

bool giveToAnotherUser(const fs::path& path)
{
    const uid_t nobody = 65534;
    // lchown changes a link itself, not its target.
    return ::geteuid() == 0 && ::lchown(path.c_str(), nobody, nobody) == 0;
}

bool makeFolderLink(const fs::path& link, const fs::path& target, std::string& why)
{
    std::error_code error;
    fs::create_directory_symlink(target, link, error);
    // Set on success too, so why means something only when the result is false.
    why = error.message();
    return !error;
}

bool exchangeNames(const fs::path& a, const fs::path& b)
{
    // Both names must exist, and neither is missing at any moment.
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

}  // namespace zortest
