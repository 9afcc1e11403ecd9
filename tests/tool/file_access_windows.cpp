/*
 * Implements the helpers with the Win32 API. Read access for others is an entry merged into the
 * file's access list, and a folder is kept in use by an open directory handle. POSIX-only
 * operations either return false or throw std::logic_error, so callers ask hasPermissionBits()
 * before they touch permission bits.
 */
#include "file_access.h"

#include <unique_handle_windows.h>

#include <windows.h>

#include <aclapi.h>

#include <stdexcept>

namespace tool_test {

void letOthersRead(const std::filesystem::path& file)
{
    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read =
        GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &current, nullptr, &descriptor);
    // Constructed before the check so that the throwing paths release the descriptor too. It has
    // to outlive the merge below, which still reads current.
    const zorcommon::LocalPointer<> releaseDescriptor(descriptor);  // current points into it
    if (read != ERROR_SUCCESS)
        throw std::runtime_error("cannot read the access list of " + file.string());
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
        throw std::runtime_error("no SID for Everyone");
    const zorcommon::AllocatedSid releaseEveryone(everyone);
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = GENERIC_READ;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    // With TRUSTEE_IS_SID this field carries a SID pointer, not a name; the cast only satisfies
    // its declared type.
    access.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
    PACL extended = nullptr;
    // Merges the new entry with current into a newly allocated list, so the access that other
    // accounts already have is kept.
    const DWORD merged = SetEntriesInAclW(1, &access, current, &extended);
    const zorcommon::LocalPointer<ACL> releaseExtended(extended);
    // A failed merge skips the write and passes its error on, so the one check below covers both
    // calls.
    const DWORD set =
        merged == ERROR_SUCCESS
            ? SetNamedSecurityInfoW(const_cast<wchar_t*>(file.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION, nullptr, nullptr, extended, nullptr)
            : merged;
    if (set != ERROR_SUCCESS)
        throw std::runtime_error("cannot let Everyone read " + file.string());
}

bool hasPermissionBits() { return false; }

void setPermissionBits(const std::filesystem::path&, unsigned)
{
    throw std::logic_error("Windows files carry no permission bits");
}

unsigned permissionBitsOf(const std::filesystem::path&)
{
    throw std::logic_error("Windows files carry no permission bits");
}

bool makeFifo(const std::filesystem::path&) { return false; }

std::string nullDevice() { return "NUL"; }

// CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. Sharing read, write and
// delete lets others still open the folder while this handle lives.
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
    if (held_)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool namesTakeControlCharacters() { return false; }

bool windowsExtractionRules() { return true; }

}  // namespace tool_test
