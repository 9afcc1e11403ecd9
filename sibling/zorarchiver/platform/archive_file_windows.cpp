#include "archive_file.h"

#include "positioned_windows.h"
#include "text_windows.h"

#include <system_text_windows.h>

#include <windows.h>

#include <utility>

namespace zorarchiver {
namespace {

ArchiveFailure cannotOpen(zorcommon::SystemError error)
{
    return ArchiveFailure(ArchiveFailureKind::CannotOpen, std::move(error));
}

// Why the opened file is no archive; none for a file on disk with data.
ArchiveFailure notAnArchive(HANDLE file, std::uint64_t& size)
{
    if (::GetFileType(file) != FILE_TYPE_DISK)
        return ArchiveFailure(ArchiveFailureKind::NotRegularFile);
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file, &info))
        return cannotOpen(zorcommon::lastWin32Error());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return ArchiveFailure(ArchiveFailureKind::Folder);
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size == 0)
        return ArchiveFailure(ArchiveFailureKind::Empty);
    return ArchiveFailure();
}

}  // namespace

ArchiveFailure ArchiveFile::open(const std::string& path)
{
    const std::wstring wide = wideFromAnsi(path);
    if (wide.empty())
        return cannotOpen(zorcommon::win32Error(ERROR_INVALID_NAME));
    // Looked at before opening, so that a device or a pipe is never opened.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return cannotOpen(zorcommon::lastWin32Error());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return ArchiveFailure(ArchiveFailureKind::Folder);
    // Others may still rename or delete the archive while it is read, as on POSIX systems.
    file_ = zorcommon::UniqueHandle(::CreateFileW(
        wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_.valid())
        return cannotOpen(zorcommon::lastWin32Error());
    return notAnArchive(file_.get(), size_);
}

bool ArchiveFile::readAt(std::uint64_t offset, void* into, std::size_t size) const
{
    char* to = static_cast<char*>(into);
    while (size != 0) {
        OVERLAPPED at = overlappedAt(offset);
        DWORD got = 0;
        if (!::ReadFile(file_.get(), to, pieceOf(size), &got, &at) || got == 0)
            return false;
        to += got;
        size -= got;
        offset += got;
    }
    return true;
}

}  // namespace zorarchiver
