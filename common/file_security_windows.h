// The owner and access list of a file, as its security descriptor gives them. For the Windows
// platform files and tests only.
#ifndef ZOR_COMMON_FILE_SECURITY_WINDOWS_H
#define ZOR_COMMON_FILE_SECURITY_WINDOWS_H

#include "unique_handle_windows.h"

#include <windows.h>

#include <aclapi.h>

#include <string>

namespace zorcommon {

// owner and list point into descriptor, which this holds; null where not asked for.
struct FileSecurity {
    LocalPointer<> descriptor;
    PSID owner = nullptr;
    PACL list = nullptr;  // null too for a file without an access list: anyone may do anything
};

// Reads what parts asks for (OWNER_SECURITY_INFORMATION, DACL_SECURITY_INFORMATION) of the file
// name (links followed); the system's error code, ERROR_SUCCESS when it was read.
inline DWORD readFileSecurity(const std::wstring& name, SECURITY_INFORMATION parts,
                              FileSecurity& security)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = ::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, parts, &security.owner,
                                               nullptr, &security.list, nullptr, &descriptor);
    security.descriptor.reset(descriptor);
    return read;
}

}  // namespace zorcommon

#endif  // ZOR_COMMON_FILE_SECURITY_WINDOWS_H
