/*
 * Moves output bytes to their destination through plain file descriptors. An existing FIFO or
 * device is opened and written in place; a new file passes through createUniqueFile, then writeAll
 * or copyInKernel, then finishFile and last moveIntoPlace, so that the final name appears only on
 * finished contents. Between these calls the caller owns the descriptor, until closeFile or
 * finishFile closes it. Errors come from errno, which is read before another call can change it.
 */
#include "file_writes.h"

#include "path_names.h"

#include <unique_descriptor_posix.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace zorrt_tool::platform {
namespace {

// Makes a rename durable; a failure here loses nothing that is not already on disk.
void syncFolder(const std::string& folder)
{
    // Flushing a file covers its contents but not the folder entry that names it, so the folder is
    // flushed too.
    const zorcommon::UniqueDescriptor descriptor(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.valid())
        ::fsync(descriptor.get());
}

// Renames without ever replacing target: renameat2 where the file system has it, else a hard
// link (which fails on an existing target) and the removal of the old name.
bool renameNoReplace(const std::string& from, const std::string& target)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL means the file system does not support the flag, ENOSYS that the kernel lacks the
    // call. Any other error, EEXIST above all, is the real answer and stays in errno for
    // moveIntoPlace.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    if (::link(from.c_str(), target.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    // Target is complete once the link exists, so the result of unlink does not count: a failure
    // there leaves only a second name for the same file.
    return true;
}

}  // namespace

int openExisting(const std::string& path, DirectWrite& outcome, zorcommon::SystemError& error)
{
    // Without O_NONBLOCK, opening a FIFO waits for its reader, as a shell does.
    zorcommon::UniqueDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    outcome = DirectWrite::Failed;
    // The type is asked of the open descriptor, not of the path, so the answer holds for the very
    // file that will be written even if the name changes meanwhile.
    if (!file.valid() || ::fstat(file.get(), &status) != 0) {
        error = zorcommon::lastErrnoError();
        return -1;
    }
    if (S_ISREG(status.st_mode)) {
        outcome = DirectWrite::IsRegular;
        return -1;
    }
    outcome = DirectWrite::Written;
    // Ownership passes to the caller here; on the returns above, the destructor closes whatever
    // was opened.
    return file.release();
}

void enlargePipe(int descriptor, std::size_t bytes)
{
#ifdef F_SETPIPE_SZ
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISFIFO(status.st_mode))
        return;
    // This is the pipe's whole capacity, not its free space. A pipe of 65536 bytes grows for a
    // request of 1048576 and is left alone for one of 4096, so it is never shrunk.
    const int room = ::fcntl(descriptor, F_GETPIPE_SZ);
    if (room >= 0 && static_cast<std::size_t>(room) < bytes)
        ::fcntl(descriptor, F_SETPIPE_SZ, static_cast<int>(bytes));
#else
    (void)descriptor;
    (void)bytes;
#endif
}

DirectWrite writeToExisting(const std::string& path, const unsigned char* data, std::size_t size,
                            zorcommon::SystemError& error)
{
    DirectWrite outcome;
    zorcommon::UniqueDescriptor file(openExisting(path, outcome, error));
    if (!file.valid())
        return outcome;
    if ((error = writeAll(file.get(), data, size)))
        return DirectWrite::Failed;
    // Closed by hand because the destructor could not report an error. EINTR is let pass, since
    // write has already accepted all the data.
    if (!file.close() && errno != EINTR) {
        error = zorcommon::lastErrnoError();
        return DirectWrite::Failed;
    }
    return DirectWrite::Written;
}

namespace {

// N of prefix + "N", or -1.
int descriptorAfter(const std::string& path, const std::string& prefix)
{
    // At most nine digits are taken, so the largest result is 999999999 and the sum below cannot
    // overflow an int.
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
        path.size() - prefix.size() > 9)
        return -1;
    int descriptor = 0;
    for (std::size_t at = prefix.size(); at < path.size(); ++at) {
        if (path[at] < '0' || path[at] > '9')
            return -1;
        // For "/dev/fd/12" the digit 1 gives 1, then 2 gives 1 * 10 + 2 = 12.
        descriptor = descriptor * 10 + (path[at] - '0');
    }
    return descriptor;
}

}  // namespace

int ownDescriptorNamed(const std::string& path)
{
    int descriptor = path == "/dev/stdout" ? 1 : path == "/dev/stderr" ? 2 : -1;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"})
        if (descriptor < 0)
            descriptor = descriptorAfter(path, prefix);
    // Only this process's own number matches, so another process's descriptors are not mistaken
    // for ours.
    if (descriptor < 0)
        descriptor = descriptorAfter(path, "/proc/" + std::to_string(::getpid()) + "/fd/");
    // F_GETFD changes nothing; it fails when the descriptor is not open, which makes it a cheap
    // test.
    return descriptor >= 0 && ::fcntl(descriptor, F_GETFD) != -1 ? descriptor : -1;
}

int createUniqueFile(std::string& name, std::size_t suffixLength, zorcommon::SystemError& error)
{
    // mkostemps overwrites the X in place and needs a terminated, writable buffer. Working on a
    // copy leaves name untouched on failure.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int descriptor = ::mkostemps(buffer.data(), static_cast<int>(suffixLength), O_CLOEXEC);
    if (descriptor < 0)
        error = zorcommon::lastErrnoError();
    else
        name = buffer.data();
    return descriptor;
}

zorcommon::SystemError writeAll(int descriptor, const void* data, std::size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 sets no errno and would repeat forever, so it is reported as EIO.
        if (written <= 0)
            return zorcommon::errnoError(written < 0 ? errno : EIO);
        // A pipe or device may take only a part: after 4 of 10 bytes the next round offers the
        // remaining 6.
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

void startWriteback(int descriptor, std::uint64_t offset, std::uint64_t size)
{
    ::sync_file_range(descriptor, static_cast<off_t>(offset), static_cast<off_t>(size),
                      SYNC_FILE_RANGE_WRITE);
}

zorcommon::Failure<CopyFailure> copyInKernel(std::FILE* stream, int descriptor,
                                             const std::function<void(std::size_t bytes)>& copied)
{
    using Failure = zorcommon::Failure<CopyFailure>;
    // Page cache to page cache, without the two copies through the process.
    const int from = ::fileno(stream);
    for (;;) {
        // The null offsets make the call use and advance both descriptors' own positions, so each
        // round continues where the last ended. A round moves at most 1 << 23 bytes (8 MiB), which
        // keeps the reports to copied regular.
        const ssize_t moved = ::copy_file_range(from, nullptr, descriptor, nullptr, 1 << 23, 0);
        if (moved > 0) {
            if (copied)
                copied(static_cast<std::size_t>(moved));
            continue;
        }
        // Zero means the end of the source, hence success.
        if (moved == 0)
            return {};
        if (errno == EINTR)
            continue;
        break;
    }
    const int error = errno;
    // Files it cannot copy between (a pipe, another file system, an old kernel) are refused
    // before anything moves.
    if (error == EINVAL || error == EXDEV || error == ENOSYS || error == EOPNOTSUPP ||
        error == EBADF || error == ETXTBSY)
        return Failure(CopyFailure::Unsupported);
    // A full disk, a file grown too large and an exhausted quota concern the output; the remaining
    // errors count as Read.
    const bool writing = error == ENOSPC || error == EFBIG || error == EDQUOT;
    return Failure(writing ? CopyFailure::Write : CopyFailure::Read, zorcommon::errnoError(error));
}

zorcommon::SystemError finishFile(int descriptor, unsigned permissions, bool durable)
{
    zorcommon::UniqueDescriptor file(descriptor);
    // The mode is set before the flush so that the flush covers it. The first failure skips the
    // rest, and the destructor then closes the descriptor.
    if (::fchmod(descriptor, static_cast<mode_t>(permissions)) != 0 ||
        (durable && ::fsync(descriptor) != 0) || !file.close())
        return zorcommon::lastErrnoError();
    return {};
}

void closeFile(int descriptor) { ::close(descriptor); }

zorcommon::Failure<PlaceFailure> moveIntoPlace(const std::string& from, const std::string& target,
                                               bool replace)
{
    using Failure = zorcommon::Failure<PlaceFailure>;
    if (replace ? ::rename(from.c_str(), target.c_str()) != 0 : !renameNoReplace(from, target)) {
        const int error = errno;
        return Failure(error == EEXIST ? PlaceFailure::TargetExists : PlaceFailure::Failed,
                       zorcommon::errnoError(error));
    }
    syncFolder(folderOf(target));
    return {};
}

}  // namespace zorrt_tool::platform
