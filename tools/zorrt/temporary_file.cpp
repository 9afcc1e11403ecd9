/*
 * Creates a uniquely named file, fills it by write or copyFrom, closes it in finish and renames it
 * in putInPlace. The calls belong in that order, because finish gives up the descriptor that
 * writing needs. Creating, removing and renaming run as callbacks of the shared registry of
 * temporary files, which an interrupt's cleanup works from. A failed step leaves its message and
 * the system's reason in the object and returns false.
 */
#include "temporary_file.h"

#include "platform/file_writes.h"
#include "platform/interrupt_watcher.h"
#include "platform/path_names.h"
#include "platform/temporary_folder.h"
#include "shown_name.h"
#include "temporary_registry.h"

#include <system_error.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace zorrt_tool {

TemporaryFile::TemporaryFile(const std::string& prefix, const std::string& suffix)
{
    std::string name = prefix + "XXXXXX" + suffix;
    zorcommon::SystemError error;
    // The file is created inside the callback, which returns its name, or an empty one on failure;
    // descriptor_ tells the constructor which it was.
    path_ = temporaryRegistry().add([&]() -> std::string {
        descriptor_ = platform::createUniqueFile(name, suffix.size(), error);
        return descriptor_ >= 0 ? name : "";
    });
    // The added "x" stands for a file name, so that a prefix ending in a separator, such as
    // "/tmp/", still has its folder found.
    if (descriptor_ < 0)
        fail("cannot create a temporary file in " + quotedName(platform::folderOf(prefix + "x")),
             error);
}

TemporaryFile::~TemporaryFile()
{
    // Still open when finish was never called. Closed before the removal, as Windows may refuse to
    // delete an open file.
    if (descriptor_ >= 0)
        platform::closeFile(descriptor_);
    // Once placed, the file belongs to the target name and must outlive this object.
    if (!path_.empty() && !placed_)
        temporaryRegistry().remove(path_, [this] {
            platform::removeFile(path_);
            return true;
        });
}

bool TemporaryFile::write(const void* data, std::size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // In slices, so that the disk can work on one while the next is written.
        const std::size_t piece = std::min<std::size_t>(size, kWritebackSlice);
        if (const auto error = platform::writeAll(descriptor_, next, piece))
            return fail("cannot write " + quotedName(path_), error);
        wrote(piece);
        next += piece;
        size -= piece;
    }
    return true;
}

namespace {

using CopyResult = zorcommon::Failure<platform::CopyFailure>;

CopyResult copyThroughBuffer(std::FILE* stream, int descriptor,
                             const std::function<void(std::size_t bytes)>& copied)
{
    std::vector<char> buffer(1 << 20);
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), stream)) > 0) {
        if (auto error = platform::writeAll(descriptor, buffer.data(), got))
            return CopyResult(platform::CopyFailure::Write, std::move(error));
        copied(got);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(stream))
        return CopyResult(platform::CopyFailure::Read, zorcommon::lastErrnoError());
    return {};
}

}  // namespace

bool TemporaryFile::copyFrom(std::FILE* stream,
                             const std::function<void(std::size_t bytes)>& copied)
{
    // Both ways of copying report through this, so writeback keeps pace whichever of them runs.
    const auto piece = [&](std::size_t bytes) {
        wrote(bytes);
        if (copied)
            copied(bytes);
    };
    CopyResult failure = platform::copyInKernel(stream, descriptor_, piece);
    // Only Unsupported leads to the buffer; a failed read or write in the kernel copy is final.
    if (failure.kind == platform::CopyFailure::Unsupported)
        failure = copyThroughBuffer(stream, descriptor_, piece);
    if (!failure)
        return true;
    inputFailed_ = failure.kind == platform::CopyFailure::Read;
    if (inputFailed_)
        return fail("cannot read the input", failure.system);
    return fail("cannot write " + quotedName(path_), failure.system);
}

void TemporaryFile::wrote(std::uint64_t bytes)
{
    written_ += bytes;
    // With pieces of 20 MiB nothing starts at 20; at 40 the range from 0 to 40 does, and at 60
    // only 20 are new, so it waits. What remains at the end is left to finish.
    if (!writesBack_ || written_ - writtenBack_ < kWritebackSlice)
        return;
    platform::startWriteback(descriptor_, writtenBack_, written_ - writtenBack_);
    writtenBack_ = written_;
}

bool TemporaryFile::finish(unsigned mode, Durability durability)
{
    const int descriptor = descriptor_;
    // Given up before the call, so that even after a failure the destructor does not close the
    // same number again, which another file might have by then.
    descriptor_ = -1;
    if (const auto error = platform::finishFile(descriptor, mode, durability == Durability::Synced))
        return fail("cannot write " + quotedName(path_), error);
    return true;
}

bool TemporaryFile::putInPlace(const std::string& target, bool replace)
{
    zorcommon::Failure<platform::PlaceFailure> failure;
    bool interrupted = false;
    const bool renamed = temporaryRegistry().remove(path_, [&] {
        // Under the lock that an interrupt's cleanup takes first: an output cut short by the
        // interrupt (standard input closed along with it) never replaces the old one.
        interrupted = platform::interruptArrived();
        if (!interrupted)
            failure = platform::moveIntoPlace(path_, target, replace);
        // True only after a successful rename. Otherwise placed_ stays false and the destructor
        // still removes the file.
        return !interrupted && !failure;
    });
    // Waited for outside the callback: the cleanup needs the lock held there and could not run
    // while this thread slept under it.
    if (interrupted)
        platform::awaitInterruptEnd();  // the cleanup removes this file, then ends the process
    if (!renamed) {
        targetExisted_ = failure.kind == platform::PlaceFailure::TargetExists;
        return fail("cannot put the output in place as " + quotedName(target), failure.system);
    }
    placed_ = true;
    return true;
}

// Returns false so that a caller can record the failure and return it in one statement.
bool TemporaryFile::fail(const std::string& what, const zorcommon::SystemError& cause)
{
    error_ = what + ": " + cause.text;
    cause_ = cause;
    return false;
}

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return folder != nullptr && *folder != '\0' ? folder : platform::defaultTemporaryFolder();
}

}  // namespace zorrt_tool
