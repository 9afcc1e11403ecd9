#include "platform.h"

#include "positioned_windows.h"
#include "text_windows.h"

#include <system_text_windows.h>
#include <wide_names_windows.h>

#include <windows.h>

#include <thread>
#include <utility>

namespace zorarchiver {
namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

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

ArchiveFile::~ArchiveFile()
{
    if (handle_ != -1)
        ::CloseHandle(handleOf(handle_));
}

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
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return cannotOpen(zorcommon::lastWin32Error());
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return notAnArchive(file, size_);
}

bool ArchiveFile::readAt(std::uint64_t offset, void* into, std::size_t size) const
{
    char* to = static_cast<char*>(into);
    while (size != 0) {
        OVERLAPPED at = overlappedAt(offset);
        DWORD got = 0;
        if (!::ReadFile(handleOf(handle_), to, pieceOf(size), &got, &at) || got == 0)
            return false;
        to += got;
        size -= got;
        offset += got;
    }
    return true;
}

unsigned availableCores()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned cores = 0;
        for (; process != 0; process &= process - 1)
            ++cores;
        return cores;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

std::string lastComponent(const std::string& path)
{
    std::string::size_type at = path.find_last_of("/\\");
    // "C:pack.zip" names pack.zip in the current folder of drive C.
    if (at == std::string::npos && path.size() >= 2 && path[1] == ':')
        at = 1;
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool windowsNames() { return true; }

ComponentLimit componentLimit() { return ComponentLimit{255, "UTF-16 units"}; }

// Counted as the destination converts it; bytes that are no UTF-8 make no name there at all,
// and count one each.
std::size_t componentLength(std::string_view utf8)
{
    const std::wstring wide = wideFromUtf8(std::string(utf8));
    return wide.empty() ? utf8.size() : wide.size();
}

namespace {

// Form C of wide; wide itself when the system cannot tell.
std::wstring composedWide(const std::wstring& wide)
{
    if (wide.empty())
        return wide;
    const int size = static_cast<int>(wide.size());
    int room = ::NormalizeString(NormalizationC, wide.c_str(), size, nullptr, 0);
    // The first answer is an estimate; a few tries settle it.
    for (int tries = 0; room > 0 && tries < 4; ++tries) {
        std::wstring out(static_cast<std::size_t>(room), L'\0');
        const int length = ::NormalizeString(NormalizationC, wide.c_str(), size, &out[0], room);
        if (length > 0) {
            out.resize(static_cast<std::size_t>(length));
            return out;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        room = -length;
    }
    return wide;
}

}  // namespace

std::string composed(const std::string& utf8)
{
    const std::wstring wide = wideFromUtf8(utf8);
    return wide.empty() ? utf8 : utf8FromWide(composedWide(wide));
}

std::string caseFolded(const std::string& utf8)
{
    const std::wstring wide = composedWide(wideFromUtf8(utf8));
    if (wide.empty())
        return utf8;
    // The invariant upper case: what NTFS's own table of upper-case letters follows.
    std::wstring upper(wide.size(), L'\0');
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                        static_cast<int>(wide.size()), &upper[0], static_cast<int>(upper.size()),
                        nullptr, nullptr, 0) != static_cast<int>(wide.size()))
        return utf8;
    return utf8FromWide(upper);
}

// UTF-8 names are kept as the archive spells them (never normalised: NTFS keeps composed and
// decomposed forms apart); others are in the OEM code page, as DOS and Windows archivers write.
std::string storedName(const std::string& bytes, bool utf8)
{
    if (utf8)
        return bytes;
    return utf8FromWide(zorcommon::toWideReplacing(bytes, CP_OEMCP));
}

}  // namespace zorarchiver
