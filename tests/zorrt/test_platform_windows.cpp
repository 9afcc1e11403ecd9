#include "test_platform.h"

#include <unique_handle_windows.h>
#include <wide_names_windows.h>

#include <windows.h>

#include <aclapi.h>
#include <winioctl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace testing_support {

namespace {

// Empty when text is not valid in the code page.
std::wstring strictlyWide(const std::string& text, UINT codePage)
{
    std::wstring wide;
    return zorcommon::toWide(text, codePage, wide) ? wide : std::wstring();
}

}  // namespace

int openHandleCount()
{
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return static_cast<int>(count);
}

std::string fromCodePage932(const std::string& text)
{
    const std::wstring converted = strictlyWide(text, 932);
    if (converted.empty() && !text.empty())
        return "<not CP932>";
    return zorcommon::fromWideReplacing(converted, CP_UTF8);
}

// Empty when the code page cannot spell every character.
std::string narrowName(const std::filesystem::path& path)
{
    std::string narrow;
    return zorcommon::toAnsiExactly(path.wstring(), narrow) ? narrow : std::string();
}

const char* nullDevice() { return nullptr; }

// The rights the folder passes on: the test's own folder keeps other users out.
bool createPrivateFile(const std::string& path)
{
    const zorcommon::UniqueHandle file(::CreateFileW(strictlyWide(path, CP_ACP).c_str(),
                                                     GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid();
}

// Never made: makeFifo fails first.
FifoReader::FifoReader(const std::string&) {}
FifoReader::~FifoReader() {}
std::string FifoReader::available() { return {}; }

bool makeFolderLink(const std::string& folder, const std::string& link)
{
    const std::wstring linkName = strictlyWide(link, CP_ACP);
    // A mount point's reparse data: tag, length, reserved, then the offsets and lengths of the
    // substitute and print names, then both names, each ended by a zero.
    const std::wstring substitute = L"\\??\\" + strictlyWide(folder, CP_ACP);
    const USHORT substituteBytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
    const USHORT pathBytes = static_cast<USHORT>(substituteBytes + 2 * sizeof(wchar_t));
    std::vector<unsigned char> data(16 + pathBytes, 0);
    const ULONG tag = IO_REPARSE_TAG_MOUNT_POINT;
    const USHORT header[] = {static_cast<USHORT>(8 + pathBytes),
                             0,
                             0,
                             substituteBytes,
                             static_cast<USHORT>(substituteBytes + sizeof(wchar_t)),
                             0};
    std::memcpy(data.data(), &tag, sizeof tag);
    std::memcpy(data.data() + 4, header, sizeof header);
    std::memcpy(data.data() + 16, substitute.data(), substituteBytes);
    if (!::CreateDirectoryW(linkName.c_str(), nullptr))
        return false;
    zorcommon::UniqueHandle handle(
        ::CreateFileW(linkName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    DWORD returned = 0;
    const bool made =
        handle.valid() &&
        ::DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, data.data(),
                          static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr);
    handle.reset();  // the folder cannot be removed while it is open without sharing
    if (!made)
        ::RemoveDirectoryW(linkName.c_str());
    return made;
}

bool giveToAnotherOwner(const std::string& path)
{
    // LocalSystem: setting an owner other than oneself needs the restore privilege.
    std::vector<unsigned char> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    if (!::CreateWellKnownSid(WinLocalSystemSid, nullptr, sid.data(), &size))
        return false;
    std::wstring name = strictlyWide(path, CP_ACP);
    if (::SetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, sid.data(),
                                nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    // Only a changed owner counts: some systems accept the call and keep the old one.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const zorcommon::LocalPointer<> release(descriptor);  // owner points into it
    return owner != nullptr && ::EqualSid(owner, sid.data());
}

UnreadableFile::UnreadableFile(const std::string& path) : path(path)
{
    // No sharing: every other open of the file fails while this handle lives.
    const HANDLE file = ::CreateFileW(strictlyWide(path, CP_ACP).c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    held = file != INVALID_HANDLE_VALUE;
    if (held)
        handle = file;
}

UnreadableFile::~UnreadableFile()
{
    if (held)
        ::CloseHandle(static_cast<HANDLE>(handle));
}

}  // namespace testing_support
