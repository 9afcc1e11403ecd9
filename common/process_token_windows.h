// What the process's access token says about it: its user, the default owner of its new files.
// For the Windows platform files and tests only.
#ifndef ZOR_COMMON_PROCESS_TOKEN_WINDOWS_H
#define ZOR_COMMON_PROCESS_TOKEN_WINDOWS_H

#include "unique_handle_windows.h"

#include <windows.h>

#include <vector>

namespace zorcommon {

// One class of the token's information (TokenUser, TokenOwner) as the bytes of its record, which
// point into themselves; empty when the token cannot be read. Bytes from new are aligned for
// the records.
inline std::vector<unsigned char> processTokenInformation(TOKEN_INFORMATION_CLASS what)
{
    std::vector<unsigned char> bytes;
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.receive()))
        return bytes;
    DWORD size = 0;
    ::GetTokenInformation(token.get(), what, nullptr, 0, &size);
    bytes.resize(size);
    if (size == 0 || !::GetTokenInformation(token.get(), what, bytes.data(), size, &size))
        bytes.clear();
    return bytes;
}

// The SID of the process's user inside the bytes of its TokenUser record; null when empty.
inline PSID userSidOf(std::vector<unsigned char>& tokenUser)
{
    return tokenUser.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid;
}

}  // namespace zorcommon

#endif  // ZOR_COMMON_PROCESS_TOKEN_WINDOWS_H
