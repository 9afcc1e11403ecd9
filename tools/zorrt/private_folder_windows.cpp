#include "private_folder_platform.h"

#include <process_token_windows.h>
#include <unique_handle_windows.h>
#include <wide_names_windows.h>
#include <windows.h>

#include <aclapi.h>

namespace zorrt_tool {
namespace platform {
namespace {

// Names are in the ANSI code page, as in the rest of the tool's Windows file.
std::wstring wide(const std::string& name) { return zorcommon::toWideReplacing(name, CP_ACP); }

std::string narrow(const std::wstring& name) { return zorcommon::fromWideReplacing(name, CP_ACP); }

// The user of the process, or the default owner it gives new files (an elevated
// administrator's belong to the Administrators group).
bool isCurrentUserOrOwner(PSID sid)
{
    std::vector<unsigned char> user = zorcommon::processTokenInformation(TokenUser);
    const std::vector<unsigned char> owner = zorcommon::processTokenInformation(TokenOwner);
    const PSID userSid = zorcommon::userSidOf(user);
    return (userSid != nullptr && ::EqualSid(sid, userSid)) ||
           (!owner.empty() &&
            ::EqualSid(sid, reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner));
}

}  // namespace

unsigned long currentProcessId() { return ::GetCurrentProcessId(); }

bool processIsRunning(unsigned long id)
{
    // OpenProcess reports ERROR_INVALID_PARAMETER for an id that no process has, which is why that
    // one error below means ended. SYNCHRONIZE is needed for the wait.
    const zorcommon::UniqueHandle process(::OpenProcess(
        SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id)));
    // A process that may not be opened (another user's) runs all the same.
    if (!process.valid())
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    // An ended process can still be opened while somebody has a handle to it, so opening proves
    // nothing. Its handle is signalled by then, and a wait of 0 ms times out only for a live one.
    return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const zorcommon::UniqueSearchHandle search(
        ::FindFirstFileW((wide(folder) + L"\\*").c_str(), &found));
    if (!search.valid())
        return names;
    // FindFirstFileW has already filled found with the first entry, so it is used before the next
    // is fetched.
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(narrow(name));
    } while (::FindNextFileW(search.get(), &found));
    return names;
}

bool isFolderOfCurrentUser(const std::string& path)
{
    const std::wstring name = wide(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const zorcommon::LocalPointer<> release(descriptor);  // owner points into it
    return owner != nullptr && isCurrentUserOrOwner(owner);
}

// The handle stays open on purpose, for as long as the process: another process's exclusive
// open of the folder then fails. It shares everything, so the tool still removes its folder.
void holdInUse(const std::string& folder)
{
    (void)::CreateFileW(wide(folder).c_str(), FILE_LIST_DIRECTORY,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool isHeldInUse(const std::string& folder)
{
    // Share mode 0 clashes with the handle from holdInUse. Any other failure to open also reads as
    // held, which keeps the folder. The handle closes on return, so it does not stand in the way
    // of a removal that follows.
    const zorcommon::UniqueHandle exclusive(
        ::CreateFileW(wide(folder).c_str(), FILE_LIST_DIRECTORY, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return !exclusive.valid();
}

}  // namespace platform
}  // namespace zorrt_tool
