#include "file_checks.h"

#include <process_token_windows.h>
#include <unique_handle_windows.h>
#include <wide_names_windows.h>

#include <windows.h>

#include <aclapi.h>

#include <vector>

namespace zor_test {
namespace {

// The TOKEN_USER of this process, whose SID new private files must name.
// Wine keeps no descriptor of its own for a file: it shows one made from the Unix mode, never
// protected and always with a full-access entry for SYSTEM. There only who may open the file
// can be checked.
bool underWine()
{
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool isLocalSystem(PSID sid) { return ::IsWellKnownSid(sid, WinLocalSystemSid) != 0; }

// Windows stores GENERIC_ALL mapped to the file rights; either form is full access.
bool fullAccess(ACCESS_MASK mask)
{
    return mask == GENERIC_ALL || (mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
}

std::string daclProblem(PACL dacl, PSID user, bool wine)
{
    if (dacl == nullptr)
        return "it has no DACL, which grants everyone everything";
    if (!wine && dacl->AceCount != 1)
        return "its DACL has " + std::to_string(dacl->AceCount) + " entries instead of one";
    bool userHasFullAccess = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry))
            return "its DACL cannot be read";
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            return "its DACL holds an entry that does not allow";
        PSID sid = const_cast<DWORD*>(&ace->SidStart);
        if (::EqualSid(sid, user))
            userHasFullAccess = userHasFullAccess || fullAccess(ace->Mask);
        else if (!(wine && isLocalSystem(sid)))
            return "its DACL grants access to another SID";
    }
    return userHasFullAccess ? std::string() : "its owner lacks full access";
}

}  // namespace

std::string privateFileProblem(const std::string& path)
{
    std::vector<unsigned char> user = zorcommon::processTokenInformation(TokenUser);
    PSID userSid = zorcommon::userSidOf(user);
    if (userSid == nullptr)
        return "the current user's SID is unknown";

    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = zorcommon::toWideReplacing(path, CP_ACP);
    if (::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return "its security cannot be read";
    const zorcommon::LocalPointer<> release(descriptor);

    const bool wine = underWine();
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!::GetSecurityDescriptorControl(descriptor, &control, &revision))
        return "its security cannot be read";
    if (!wine && (control & SE_DACL_PROTECTED) == 0)
        return "its DACL is not protected, so it inherits the folder's entries";
    std::string problem = daclProblem(dacl, userSid, wine);
    if (!problem.empty())
        return problem;
    if (owner == nullptr || !::EqualSid(owner, userSid))
        return "another SID owns it";
    return std::string();
}

GenerousDefaults::GenerousDefaults(const std::string& directory)
{
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = zorcommon::toWideReplacing(directory, CP_ACP);
    if (::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &old, nullptr, &descriptor) != ERROR_SUCCESS)
        return;
    const zorcommon::LocalPointer<> releaseDescriptor(descriptor);
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
        return;
    const zorcommon::AllocatedSid releaseEveryone(everyone);
    EXPLICIT_ACCESS_W access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
    PACL generous = nullptr;
    if (::SetEntriesInAclW(1, &access, old, &generous) != ERROR_SUCCESS)
        return;
    const zorcommon::LocalPointer<ACL> releaseGenerous(generous);
    ::SetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            generous, nullptr);
}

// The folder is temporary and removed with its entries; the generous entry goes with it.
GenerousDefaults::~GenerousDefaults() {}

bool makeSymbolicLink(const std::string& target, const std::string& link)
{
    // Without developer mode or the privilege, Windows refuses; wine 8 says yes and makes
    // nothing. Either way the caller skips.
    const DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    const std::wstring name = zorcommon::toWideReplacing(link, CP_ACP);
    if (!::CreateSymbolicLinkW(name.c_str(), zorcommon::toWideReplacing(target, CP_ACP).c_str(),
                               unprivileged))
        return false;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace zor_test
