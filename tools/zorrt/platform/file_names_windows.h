// The tool's names on Windows are in the ANSI code page, as the libraries take them; every
// system call takes the wide form, converted here once, so nothing depends on the narrow
// functions of the C library.
#ifndef ZORRT_TOOL_FILE_NAMES_WINDOWS_H
#define ZORRT_TOOL_FILE_NAMES_WINDOWS_H

#include <wide_names_windows.h>

#include <windows.h>

#include <string>
#include <string_view>

namespace zorrt_tool::platform {

inline std::wstring wide(std::string_view name) { return zorcommon::toWideReplacing(name, CP_ACP); }

inline std::string narrow(std::wstring_view name)
{
    return zorcommon::fromWideReplacing(name, CP_ACP);
}

// Opens path for looking at it, folders included; a link itself when followLink is false.
inline HANDLE openForQuery(const std::string& path, bool followLink)
{
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return ::CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, flags, nullptr);
}

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_FILE_NAMES_WINDOWS_H
