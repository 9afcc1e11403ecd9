/*
 * Answers questions about files through the stat family: lstat where a link itself matters, stat
 * where its target does, fstat for a file already open. Functions that take a path look it up anew
 * at each call, so two answers can describe different files if the name is reused in between.
 * identityOf keeps to one open descriptor, and may sleep briefly so that a later write shows in
 * the times.
 */
#include "file_status.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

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
    // Drops the file type and keeps the set-user-ID, set-group-ID and sticky bits with the rest: a
    // mode of 0100644 gives 0644.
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
    // With a umask of 0022 this gives 0644.
    return 0666 & ~mask;
}

Exposure exposureOf(const std::string& path)
{
    unsigned permissions = 0;
    if (!permissionsOf(path, permissions))
        return Exposure::OwnerOnly;
    // Reading is tested first and outranks writing: 0666 gives ReadableByOthers, while 0620, which
    // the group may write but not read, gives WritableByOthers.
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

namespace {

std::int64_t nanoseconds(const timespec& time)
{
    // Widened before the multiplication, which would overflow a 32-bit time_t.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool readIdentity(int descriptor, FileIdentity& identity)
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return false;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.number = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::uint64_t>(status.st_size);
    identity.modified = nanoseconds(status.st_mtim);
    // The change time also moves when a program sets the modification time back, so a rewrite
    // hidden that way still shows.
    identity.changed = nanoseconds(status.st_ctim);
    return true;
}

}  // namespace

bool identityOf(std::FILE* file, FileIdentity& identity)
{
    const int descriptor = ::fileno(file);
    if (descriptor < 0 || !readIdentity(descriptor, identity))
        return false;
    // The kernel stamps a write with its coarse clock, which ticks every few milliseconds: a
    // write within the tick of the last one would leave the times as they are. Past that tick,
    // every write moves them.
    constexpr std::int64_t kTick = 20 * 1000 * 1000;
    timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    // A file last changed 5 ms ago leaves 15 ms to wait, one changed 20 ms ago or earlier none. A
    // time stamp in the future would ask for more, so the sleep is capped at one tick. The
    // identity is read again afterwards, because the file may have changed during the sleep.
    const std::int64_t wait =
        std::max(identity.modified, identity.changed) + kTick - nanoseconds(now);
    if (wait <= 0)
        return true;
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(wait, kTick)));
    return readIdentity(descriptor, identity);
}

}  // namespace zorrt_tool::platform
