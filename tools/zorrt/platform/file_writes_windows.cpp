/*
 * Gives callers int descriptors as on POSIX, while the work is done on the Win32 handles beneath
 * them. A UniqueHandle owns a handle until _open_osfhandle has wrapped it; from then on closing
 * the descriptor closes the handle as well. New files go through createUniqueFile, writeAll,
 * finishFile and moveIntoPlace in that order. Operations without a counterpart here do nothing or
 * report Unsupported, so callers need no special case for the system.
 */
#include "file_writes.h"

#include "file_names_windows.h"
#include "unique_names_windows.h"

#include <system_text_windows.h>
#include <unique_handle_windows.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

namespace zorrt_tool::platform {
namespace {

zorcommon::SystemError writeWholly(HANDLE handle, const void* data, std::size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB: 2.5
        // GiB takes rounds of 1, 1 and 0.5 if each is written whole.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, next, piece, &written, nullptr))
            return zorcommon::lastWin32Error();
        // Success with nothing written would loop forever, so it becomes an error.
        if (written == 0)
            return zorcommon::win32Error(ERROR_WRITE_FAULT);
        next += written;
        size -= written;
    }
    return {};
}

// The handle is only borrowed: the descriptor still owns it, so it must not be closed on its own.
HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

// Only the owner's write bit has a Windows counterpart: the read-only attribute.
zorcommon::SystemError makeReadOnly(HANDLE file)
{
    // The call that sets the attributes takes the whole structure, times included, so the current
    // values are read first and only one bit is added.
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return zorcommon::lastWin32Error();
    // Windows checks this attribute when a file is opened, so the handle already open can still be
    // flushed afterwards.
    basic.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (!::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic))
        return zorcommon::lastWin32Error();
    return {};
}

}  // namespace

DirectWrite writeToExisting(const std::string& path, const unsigned char* data, std::size_t size,
                            zorcommon::SystemError& error)
{
    // With FILE_FLAG_OPEN_REPARSE_POINT a symbolic link is opened itself rather than followed.
    // OPEN_EXISTING neither creates nor truncates.
    const zorcommon::UniqueHandle file(
        ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        error = zorcommon::lastWin32Error();
        return DirectWrite::Failed;
    }
    // A link opened as itself also counts as a disk file, so it ends here with nothing written.
    if (::GetFileType(file.get()) == FILE_TYPE_DISK)
        return DirectWrite::IsRegular;
    if ((error = writeWholly(file.get(), data, size)))
        return DirectWrite::Failed;
    return DirectWrite::Written;
}

int openExisting(const std::string& path, DirectWrite& outcome, zorcommon::SystemError& error)
{
    zorcommon::UniqueHandle file(
        ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    outcome = DirectWrite::Failed;
    if (!file.valid()) {
        error = zorcommon::lastWin32Error();
        return -1;
    }
    if (::GetFileType(file.get()) == FILE_TYPE_DISK) {
        outcome = DirectWrite::IsRegular;
        return -1;
    }
    // If this fails, file still owns the handle and closes it on return.
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.get()), 0);
    if (descriptor < 0) {
        error = zorcommon::lastErrnoError();
        return -1;
    }
    file.release();  // the descriptor owns it now
    outcome = DirectWrite::Written;
    return descriptor;
}

void enlargePipe(int, std::size_t) {}

int createUniqueFile(std::string& name, std::size_t suffixLength, zorcommon::SystemError& error)
{
    // For "out.XXXXXX.gz" and suffixLength 3 this is 13 - 3 - 6 = 4, the first X. The name must
    // have at least suffixLength + 6 characters, as the subtraction is unsigned.
    const std::size_t at = name.size() - suffixLength - 6;
    for (int attempt = 0; attempt < kUniqueNameTries; ++attempt) {
        // Each try starts from the unchanged name, which is replaced only on success.
        std::string candidate = name;
        candidate.replace(at, 6, randomLetters(6));
        // Shared for deletion, so that an interrupt can remove the name while the file is
        // still open; it goes once the last handle closes.
        zorcommon::UniqueHandle file(
            ::CreateFileW(wide(candidate).c_str(), GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            // CREATE_NEW refuses a name already taken, and only that is worth another try with new
            // letters; other errors would come back.
            if (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            error = zorcommon::lastWin32Error();
            return -1;
        }
        const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.get()), 0);
        if (descriptor < 0) {
            // Taken before the cleanup below, whose calls may change errno.
            error = zorcommon::lastErrnoError();
            file.reset();  // closed before the name goes
            ::DeleteFileW(wide(candidate).c_str());
            return -1;
        }
        file.release();  // the descriptor owns it now
        name = candidate;
        return descriptor;
    }
    // Reached only when every try met a name already taken.
    error = zorcommon::win32Error(ERROR_FILE_EXISTS);
    return -1;
}

int ownDescriptorNamed(const std::string&) { return -1; }

zorcommon::SystemError writeAll(int descriptor, const void* data, std::size_t size)
{
    return writeWholly(handleOf(descriptor), data, size);
}

void startWriteback(int, std::uint64_t, std::uint64_t) {}

zorcommon::Failure<CopyFailure> copyInKernel(std::FILE*, int,
                                             const std::function<void(std::size_t bytes)>&)
{
    return zorcommon::Failure<CopyFailure>(CopyFailure::Unsupported);
}

zorcommon::SystemError finishFile(int descriptor, unsigned permissions, bool durable)
{
    const HANDLE handle = handleOf(descriptor);
    zorcommon::SystemError error;
    // Octal 0200 is the owner's write bit: 0444 lacks it and makes the file read-only, 0644 has it
    // and changes nothing.
    if ((permissions & 0200) == 0)
        error = makeReadOnly(handle);
    if (!error && durable && !::FlushFileBuffers(handle))
        error = zorcommon::lastWin32Error();
    // Runs even after an error, because the descriptor must be closed in any case; its own error
    // is reported only when there was none before.
    if (::_close(descriptor) != 0 && !error)
        error = zorcommon::lastErrnoError();
    return error;
}

void closeFile(int descriptor) { ::_close(descriptor); }

zorcommon::Failure<PlaceFailure> moveIntoPlace(const std::string& from, const std::string& target,
                                               bool replace)
{
    using Failure = zorcommon::Failure<PlaceFailure>;
    // The C library's rename never replaces; write-through returns once the rename is on disk.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    // MOVEFILE_COPY_ALLOWED is not among the flags, so a target on another volume fails instead of
    // being filled by a slow copy under its final name.
    if (::MoveFileExW(wide(from).c_str(), wide(target).c_str(), flags))
        return {};
    const DWORD error = ::GetLastError();
    const bool exists = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return Failure(exists ? PlaceFailure::TargetExists : PlaceFailure::Failed,
                   zorcommon::win32Error(error));
}

}  // namespace zorrt_tool::platform
