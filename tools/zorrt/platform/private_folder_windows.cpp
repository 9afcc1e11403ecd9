/*
 * Makes folders that the process's user alone is granted access to, and answers the questions
 * needed to tell whether such a folder is still in use. Access is fixed in the call that creates
 * the folder, so there is no moment when it exists with wider rights. Use is shown by an open
 * handle: holdInUse keeps one until the process ends, and isHeldInUse tests for it by asking for
 * the folder exclusively.
 */
#include "private_folder_platform.h"

#include "file_names_windows.h"
#include "unique_names_windows.h"

#include <file_security_windows.h>
#include <process_token_windows.h>
#include <system_text_windows.h>
#include <unique_handle_windows.h>
#include <windows.h>

#include <sddl.h>

namespace zorrt_tool {
namespace platform {
namespace {

// The user of the process, or the default owner it gives new files (an elevated
// administrator's belong to the Administrators group).
bool isCurrentUserOrOwner(PSID sid)
{
    std::vector<unsigned char> user = zorcommon::processTokenInformation(TokenUser);
    const std::vector<unsigned char> owner = zorcommon::processTokenInformation(TokenOwner);
    const PSID userSid = zorcommon::userSidOf(user);
    // Either account is enough. A user or owner that could not be read matches nothing.
    return (userSid != nullptr && ::EqualSid(sid, userSid)) ||
           (!owner.empty() &&
            ::EqualSid(sid, reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner));
}

// Protected from inheritance, with one entry: the tool's own account, for the folder and
// everything made in it.
zorcommon::LocalPointer<> ownerOnlySecurity()
{
    std::vector<unsigned char> user = zorcommon::processTokenInformation(TokenUser);
    const PSID userSid = zorcommon::userSidOf(user);
    LPWSTR sidText = nullptr;
    if (userSid == nullptr || !::ConvertSidToStringSidW(userSid, &sidText))
        return nullptr;
    // The text was allocated by the system and is released on each return from here on, after sddl
    // has copied it.
    const zorcommon::LocalPointer<wchar_t> releaseSidText(sidText);
    // P blocks entries inherited from the parent, OICI passes this entry on to files and
    // subfolders, and FA grants full access.
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sidText) + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        return nullptr;
    return zorcommon::LocalPointer<>(descriptor);
}

}  // namespace

std::string makePrivateFolder(const std::string& parent, const std::string& prefix,
                              zorcommon::SystemError& error)
{
    // Without a descriptor no folder is made, because a null one would give the folder default
    // access.
    const zorcommon::LocalPointer<> security = ownerOnlySecurity();
    if (!security) {
        error = zorcommon::SystemError{::GetLastError(),
                                       "cannot make an access list for the owner alone"};
        return "";
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security.get(), FALSE};
    const bool endsInSeparator = !parent.empty() && (parent.back() == '/' || parent.back() == '\\');
    const std::string stem = parent + (parent.empty() || endsInSeparator ? "" : "\\") + prefix;
    for (int attempt = 0; attempt < kUniqueNameTries; ++attempt) {
        const std::string candidate = stem + randomLetters(6);
        // CreateDirectoryW fails on a name that exists, so success means that this call made the
        // folder, with the access list in place.
        if (::CreateDirectoryW(wide(candidate).c_str(), &attributes))
            return candidate;
        // Only a taken name is worth new letters; other errors would most likely repeat, so they
        // are reported at once.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            error = zorcommon::lastWin32Error();
            return "";
        }
    }
    // Reached when each of the kUniqueNameTries names was taken.
    error = zorcommon::win32Error(ERROR_ALREADY_EXISTS);
    return "";
}

unsigned long currentProcessId() { return ::GetCurrentProcessId(); }

bool processIsRunning(unsigned long id)
{
    const zorcommon::UniqueHandle process(::OpenProcess(
        SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id)));
    // A process that may not be opened (another user's) runs all the same.
    if (!process.valid())
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    // An ended process can still be opened while someone holds a handle to it. Its handle is then
    // signaled, so a zero wait times out only for one still running.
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
    // The first entry came with the opening of the search, so it is handled before the next is
    // asked for.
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
    // Links to folders and junctions carry the directory attribute as well, so the reparse
    // attribute is what rules them out.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return false;
    zorcommon::FileSecurity security;
    // An owner that cannot be read gives false, so the folder is not taken for the user's own.
    return zorcommon::readFileSecurity(name, OWNER_SECURITY_INFORMATION, security) ==
               ERROR_SUCCESS &&
           security.owner != nullptr && isCurrentUserOrOwner(security.owner);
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
    // Share mode 0 makes the open fail while another handle, such as holdInUse's, has the folder
    // open for listing. Other failures, a missing folder among them, also count as held. On
    // success the exclusive handle is closed on return, so the answer holds for that moment and
    // reserves nothing.
    const zorcommon::UniqueHandle exclusive(
        ::CreateFileW(wide(folder).c_str(), FILE_LIST_DIRECTORY, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return !exclusive.valid();
}

}  // namespace platform
}  // namespace zorrt_tool
