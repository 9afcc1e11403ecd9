#include "platform.h"

#include <owner_only_security_windows.h>
#include <system_text_windows.h>
#include <unique_handle_windows.h>
#include <wide_names_windows.h>

#include <windows.h>

#include <cerrno>
#include <system_error>

namespace zorrtcrypto::platform {
namespace {

// Windows' own code, with the C library's wording for the errors that have one, so that
// messages read as on POSIX; Windows' wording and number for the rest.
zorcommon::SystemError windowsError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return {error, std::generic_category().message(ENOENT)};
    case ERROR_ACCESS_DENIED: return {error, std::generic_category().message(EACCES)};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return {error, std::generic_category().message(EEXIST)};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return {error, std::generic_category().message(ENOSPC)};
    case ERROR_WRITE_PROTECT: return {error, std::generic_category().message(EROFS)};
    }
    const std::string text = zorcommon::systemText(error);
    return {error, (text.empty() ? std::string("system error") : text) + " (Windows error " +
                       std::to_string(error) + ")"};
}

FileFailure systemFailure(DWORD error)
{
    return FileFailure(FileFailureKind::System, windowsError(error));
}

FileFailure lastFailure() { return systemFailure(::GetLastError()); }

using zorcommon::UniqueHandle;

bool isDirectory(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Marks the open file for deletion when the handle closes: it removes this very file, whatever
// has been renamed onto the name meanwhile.
void deleteOnClose(const UniqueHandle& file) noexcept
{
    FILE_DISPOSITION_INFO disposition{TRUE};
    ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

bool writeAll(const UniqueHandle& file, const unsigned char* bytes, std::size_t n)
{
    std::size_t written = 0;
    while (written < n) {
        const std::size_t rest = n - written;
        const DWORD chunk = rest > MAXDWORD ? MAXDWORD : static_cast<DWORD>(rest);
        DWORD put = 0;
        if (!::WriteFile(file.get(), bytes + written, chunk, &put, nullptr) || put == 0)
            return false;
        written += put;
    }
    return true;
}

}  // namespace

void wipe(void* p, std::size_t n) noexcept
{
    if (p != nullptr && n != 0)
        ::SecureZeroMemory(p, n);
}

FileFailure readFileStart(const char* path, unsigned char* buffer, std::size_t capacity,
                          std::size_t& length)
{
    length = 0;
    std::wstring widePath;
    if (!zorcommon::toWide(path, CP_ACP, widePath))
        return FileFailure(FileFailureKind::BadName);
    UniqueHandle file(::CreateFileW(widePath.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        // A folder cannot be opened as a file; say what it is rather than "Permission denied".
        return error == ERROR_ACCESS_DENIED && isDirectory(widePath)
                   ? FileFailure(FileFailureKind::NotRegularFile)
                   : systemFailure(error);
    }
    // Pipes, consoles and devices such as NUL are not key files.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return FileFailure(FileFailureKind::NotRegularFile);
    while (length < capacity) {
        const std::size_t rest = capacity - length;
        const DWORD chunk = rest > MAXDWORD ? MAXDWORD : static_cast<DWORD>(rest);
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer + length, chunk, &got, nullptr))
            return lastFailure();
        if (got == 0)
            break;
        length += got;
    }
    return FileFailure();
}

FileFailure createPrivateFile(const char* path, const unsigned char* bytes, std::size_t n)
{
    std::wstring widePath;
    if (!zorcommon::toWide(path, CP_ACP, widePath))
        return FileFailure(FileFailureKind::BadName);
    zorcommon::OwnerOnlySecurity security;
    if (security.attributes() == nullptr)
        return lastFailure();
    // CREATE_NEW refuses any name already there, a dangling link included. No reparse-point
    // flag: wine then replaces a link with a new file instead of failing.
    UniqueHandle file(::CreateFileW(widePath.c_str(), GENERIC_WRITE | DELETE, 0,
                                    security.attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                   ? FileFailure(FileFailureKind::Exists)
                   : systemFailure(error);
    }
    if (!writeAll(file, bytes, n) || !::FlushFileBuffers(file.get())) {
        const DWORD error = ::GetLastError();
        deleteOnClose(file);
        return error != ERROR_SUCCESS ? systemFailure(error)
                                      : FileFailure(FileFailureKind::NotWritten);
    }
    if (!file.close()) {
        const FileFailure failure = lastFailure();
        ::DeleteFileW(widePath.c_str());
        return failure;
    }
    return FileFailure();
}

// Heap memory gets no transparent huge pages on Windows (large pages need a privilege and an
// allocation of their own), so there is nothing to ask for.
void adviseLargeBuffer(void*, std::size_t) noexcept {}

}  // namespace zorrtcrypto::platform
