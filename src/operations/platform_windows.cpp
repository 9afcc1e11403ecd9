#include "operations/platform.h"

#include <owner_only_security_windows.h>
#include <process_token_windows.h>
#include <unique_handle_windows.h>
#include <wide_names_windows.h>
#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace zorrt {
namespace platform {

namespace {

// Narrow names are in the ANSI code page, as the CRT's fopen reads them. Converted once here,
// so that every call below is a wide one and no name is squeezed through the code page again.
// Empty when the bytes are not text of that code page: such a name cannot exist.
std::wstring wideName(const char* path)
{
    std::wstring wide;
    if (path == nullptr || !zorcommon::toWide(path, CP_ACP, wide))
        wide.clear();
    return wide;
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The CRT's stat refuses a folder named with a trailing separator; POSIX accepts it. "C:\" and
// "\" keep theirs, which they need.
std::wstring withoutTrailingSeparators(std::wstring name)
{
    while (name.size() > 1 && isSeparator(name.back()) && !(name.size() == 3 && name[1] == L':'))
        name.pop_back();
    return name;
}

}  // namespace

PathKind pathKind(const char* path)
{
    const std::wstring wide = wideName(path);
    if (wide.empty())
        return PathKind::missing;
    const std::wstring trimmed = withoutTrailingSeparators(wide);
    struct _stat64 status;
    if (::_wstat64(trimmed.c_str(), &status) != 0)
        return PathKind::missing;
    if ((status.st_mode & _S_IFMT) == _S_IFDIR)
        return PathKind::directory;
    // "file\" names no file, as on POSIX.
    if (trimmed.size() != wide.size())
        return PathKind::missing;
    if ((status.st_mode & _S_IFMT) == _S_IFREG)
        return PathKind::regularFile;
    return PathKind::other;
}

std::unique_ptr<std::ifstream> openBinaryInput(const char* path)
{
    const std::wstring wide = wideName(path);
    if (wide.empty())
        return std::make_unique<std::ifstream>();
    return std::make_unique<std::ifstream>(wide.c_str(), std::ios::in | std::ios::binary);
}

FileHandle openFile(const char* path, const char* mode)
{
    const std::wstring wide = wideName(path);
    if (wide.empty() || mode == nullptr)
        return nullptr;
    // "N": no child process inherits the handle and with it the power to keep the file open.
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    wideMode += L'N';
    return FileHandle(::_wfopen(wide.c_str(), wideMode.c_str()));
}

namespace {

class TokenSids {
public:
    TokenSids()
        : user(zorcommon::processTokenInformation(TokenUser)),
          owner(zorcommon::processTokenInformation(TokenOwner))
    {
    }

    // The user of the process, or the default owner it gives new files (an elevated
    // administrator's files belong to the Administrators group).
    bool holds(PSID sid) const
    {
        return (!user.empty() &&
                ::EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid)) ||
               (!owner.empty() &&
                ::EqualSid(sid, reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner));
    }

private:
    std::vector<unsigned char> user;
    std::vector<unsigned char> owner;
};

bool isOwnedByUs(HANDLE file)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const zorcommon::LocalPointer<> release(descriptor);  // owner points into it
    return owner != nullptr && TokenSids().holds(owner);
}

bool isFreshFileOfOurs(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information;
    const DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    return ::GetFileType(file) == FILE_TYPE_DISK &&
           ::GetFileInformationByHandle(file, &information) &&
           (information.dwFileAttributes & refused) == 0 && information.nFileSizeHigh == 0 &&
           information.nFileSizeLow == 0 && information.nNumberOfLinks == 1 && isOwnedByUs(file);
}

}  // namespace

namespace {

// The file under the name for writing, or an invalid handle. A name that holds nothing is
// created new for the owner alone; OPEN_EXISTING neither creates nor truncates, and
// FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction planted under the name instead of its
// target (CREATE_NEW makes nothing through one), so the checks refuse it.
zorcommon::UniqueHandle openOrCreate(const std::wstring& name)
{
    const DWORD access = GENERIC_WRITE | READ_CONTROL;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    for (int attempt = 0; attempt < 2; ++attempt) {
        zorcommon::UniqueHandle existing(::CreateFileW(name.c_str(), access, FILE_SHARE_READ,
                                                       nullptr, OPEN_EXISTING, flags, nullptr));
        if (existing.valid() || ::GetLastError() != ERROR_FILE_NOT_FOUND)
            return existing;
        zorcommon::OwnerOnlySecurity security;
        if (security.attributes() == nullptr)
            return zorcommon::UniqueHandle();
        zorcommon::UniqueHandle made(::CreateFileW(name.c_str(), access, FILE_SHARE_READ,
                                                   security.attributes(), CREATE_NEW, flags,
                                                   nullptr));
        if (made.valid() || ::GetLastError() != ERROR_FILE_EXISTS)
            return made;
        // Something came under the name meanwhile: it is judged like a file that was there.
    }
    return zorcommon::UniqueHandle();
}

}  // namespace

FileHandle openFreshTemporary(const char* path)
{
    const std::wstring wide = wideName(path);
    if (wide.empty())
        return nullptr;
    zorcommon::UniqueHandle file = openOrCreate(wide);
    if (!file.valid() || !isFreshFileOfOurs(file.get()))
        return nullptr;
    const int descriptor =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_WRONLY | _O_BINARY);
    if (descriptor == -1)
        return nullptr;
    file.release();  // the descriptor owns it now
    std::FILE* const stream = ::_fdopen(descriptor, "wb");
    if (stream == nullptr)
        ::_close(descriptor);  // closes the handle too
    return FileHandle(stream);
}

bool closeFile(FileHandle file) { return file && std::fclose(file.release()) == 0; }

void removeFile(const char* path)
{
    const std::wstring wide = wideName(path);
    if (!wide.empty())
        ::_wremove(wide.c_str());
}

}  // namespace platform
}  // namespace zorrt
