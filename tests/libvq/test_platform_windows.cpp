/*
 * Blocks and restores file creation by replacing a folder's access list, since a Windows folder's
 * read-only attribute does not stop it. Both directions share one helper and differ only in the
 * rights passed. The rest asks the system for the interface language and the temporary path.
 */
#include "test_platform.h"

#include <process_token_windows.h>
#include <unique_handle_windows.h>
#include <wide_names_windows.h>

#include <windows.h>

#include <aclapi.h>

#include <cstdlib>
#include <vector>

namespace libvq_test {
namespace {

// Replaces the folder's DACL with one protected entry for the current user.
bool restrictToUser(const std::string& directory, DWORD rights)
{
    // The entry below points into this buffer for the SID, so it has to live until the ACL is
    // built.
    std::vector<unsigned char> user = zorcommon::processTokenInformation(TokenUser);
    if (zorcommon::userSidOf(user) == nullptr)
        return false;
    EXPLICIT_ACCESS_W access{};
    access.grfAccessPermissions = rights;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    access.Trustee.ptstrName = static_cast<LPWSTR>(zorcommon::userSidOf(user));
    PACL acl = nullptr;
    if (::SetEntriesInAclW(1, &access, nullptr, &acl) != ERROR_SUCCESS)
        return false;
    const zorcommon::LocalPointer<ACL> release(acl);
    std::wstring name = zorcommon::toWideReplacing(directory, CP_ACP);
    // Protection cuts off entries inherited from the parent, which could otherwise still grant
    // creation.
    return ::SetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
}

}  // namespace

const char* systemLanguage()
{
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE ? "ja" : "en";
}

std::string systemTemporaryDirectory()
{
    char directory[MAX_PATH + 1];
    DWORD length = ::GetTempPathA(sizeof directory, directory);
    // When the buffer is too small the call returns the size it needs, so a length that large also
    // gives an empty string.
    return length > 0 && length < sizeof directory ? std::string(directory, length) : std::string();
}

const char* separators() { return "/\\"; }

bool denyCreatingFiles(const std::string& directory)
{
    return restrictToUser(directory, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE);
}

void allowCreatingFiles(const std::string& directory) { restrictToUser(directory, GENERIC_ALL); }

}  // namespace libvq_test
