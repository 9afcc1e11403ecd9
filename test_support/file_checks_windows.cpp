/*
 * Answers the tests' questions about files with Windows security descriptors, reparse points and
 * handles. privateFileProblem reads a file's owner and access list and passes the list to
 * daclProblem, while grantEveryone widens such a list for GenerousDefaults and letOthersRead. Wine
 * is detected at run time, and the checks its descriptors cannot meet are relaxed. Where Windows
 * has no counterpart, as with permission bits and FIFOs, the functions throw or return false.
 */
#include "file_checks.h"

#include <process_token_windows.h>
#include <unique_handle_windows.h>
#include <wide_names_windows.h>

#include <windows.h>

#include <aclapi.h>

#include <stdexcept>
#include <vector>

namespace testing_support {
namespace {

// Wine keeps no descriptor of its own for a file: it shows one made from the Unix mode, never
// protected and always with a full-access entry for SYSTEM. There only who may open the file
// can be checked.
bool underWine()
{
    // ntdll is loaded in every process, so a handle is enough; wine's own copy exports this extra
    // function.
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool isLocalSystem(PSID sid) { return ::IsWellKnownSid(sid, WinLocalSystemSid) != 0; }

// Windows stores GENERIC_ALL mapped to the file rights; either form is full access.
bool fullAccess(ACCESS_MASK mask)
{
    // All the bits of FILE_ALL_ACCESS must be present; a mask that shares only some of them, such
    // as read access, does not count.
    return mask == GENERIC_ALL || (mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
}

// Returns the first problem found, or an empty string when the user has full access and nobody
// else has an entry, apart from SYSTEM under wine.
std::string daclProblem(PACL dacl, PSID user, bool wine)
{
    // A missing list differs from an empty one, which grants nothing to anyone.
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
        // Checked before the SID is read, because other kinds of entry may lay out their fields
        // differently.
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

// Adds an entry for Everyone with rights to the access list of the file or folder name.
DWORD grantEveryone(const std::wstring& name, DWORD rights, DWORD inheritance)
{
    // Reads the present list, merges the new entry into a copy and writes that back. Returns
    // ERROR_SUCCESS or the code of the step that failed; nothing has been written if an earlier
    // step fails.
    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read =
        ::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &current, nullptr, &descriptor);
    const zorcommon::LocalPointer<> releaseDescriptor(descriptor);  // current points into it
    if (read != ERROR_SUCCESS)
        return read;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
        return ::GetLastError();
    const zorcommon::AllocatedSid releaseEveryone(everyone);
    EXPLICIT_ACCESS_W access{};
    access.grfAccessPermissions = rights;
    // Adds to rights that Everyone may already have, where SET_ACCESS would replace them.
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = inheritance;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    // With TRUSTEE_IS_SID this field carries the SID's address, not a name.
    access.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
    PACL extended = nullptr;
    const DWORD merged = ::SetEntriesInAclW(1, &access, current, &extended);
    // SetEntriesInAclW allocates the merged list, which the caller must free.
    const zorcommon::LocalPointer<ACL> releaseExtended(extended);
    if (merged != ERROR_SUCCESS)
        return merged;
    // Only the DACL is named here, so owner and group stay as they are.
    return ::SetNamedSecurityInfoW(const_cast<wchar_t*>(name.c_str()), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION, nullptr, nullptr, extended, nullptr);
}

}  // namespace

std::string privateFileProblem(const std::string& path)
{
    std::vector<unsigned char> user = zorcommon::processTokenInformation(TokenUser);
    PSID userSid = zorcommon::userSidOf(user);
    if (userSid == nullptr)
        return "the current user's SID is unknown";

    // Both owner and dacl will point into descriptor, so they are valid only until it is released
    // at the end of the function.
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
    // Even a list that looks right could take entries from the folder if it were not protected.
    if (!wine && (control & SE_DACL_PROTECTED) == 0)
        return "its DACL is not protected, so it inherits the folder's entries";
    // The list is judged before the owner, so a file that fails both checks is reported for its
    // list.
    std::string problem = daclProblem(dacl, userSid, wine);
    if (!problem.empty())
        return problem;
    if (owner == nullptr || !::EqualSid(owner, userSid))
        return "another SID owns it";
    return std::string();
}

GenerousDefaults::GenerousDefaults(const std::string& directory)
{
    // Where no entry can be added, the files are checked under the folder's own defaults.
    grantEveryone(zorcommon::toWideReplacing(directory, CP_ACP), GENERIC_ALL,
                  SUB_CONTAINERS_AND_OBJECTS_INHERIT);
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
    // Looks at the link itself, so a link whose target does not exist still counts as made.
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set and would pass the reparse test, so it is ruled
    // out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void letOthersRead(const std::filesystem::path& file)
{
    // The file keeps its other entries: a list with one entry for the user has two afterwards,
    // which daclProblem reports outside wine.
    if (grantEveryone(file.wstring(), GENERIC_READ, NO_INHERITANCE) != ERROR_SUCCESS)
        throw std::runtime_error("cannot let Everyone read " + file.string());
}

bool hasPermissionBits() { return false; }

void setPermissionBits(const std::filesystem::path&, unsigned)
{
    // hasPermissionBits() returns false here, so callers can find out before asking.
    throw std::logic_error("Windows files carry no permission bits");
}

unsigned permissionBitsOf(const std::filesystem::path&)
{
    throw std::logic_error("Windows files carry no permission bits");
}

bool makeFifo(const std::filesystem::path&, unsigned) { return false; }

std::string nullDeviceName() { return "NUL"; }

// Windows opens a folder this way only with FILE_FLAG_BACKUP_SEMANTICS. The sharing flags let
// others go on reading, writing and deleting while the handle is open.
FolderInUse::FolderInUse(const std::filesystem::path& folder)
    : handle_(reinterpret_cast<std::intptr_t>(
          CreateFileW(folder.wstring().c_str(), FILE_LIST_DIRECTORY,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)))
{
    held_ = reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE;
}

FolderInUse::~FolderInUse()
{
    // The open handle is itself the hold, so held_ also tells whether there is one to close; on
    // POSIX opening and locking are separate steps.
    if (held_)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool namesTakeControlCharacters() { return false; }

// The opposite of the POSIX answer, matching namesTakeControlCharacters() above.
bool windowsExtractionRules() { return true; }

}  // namespace testing_support
