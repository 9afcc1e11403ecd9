// The system's own wording of a Win32 error, for messages. For the Windows platform files and
// tests only.
#ifndef ZOR_COMMON_SYSTEM_TEXT_WINDOWS_H
#define ZOR_COMMON_SYSTEM_TEXT_WINDOWS_H

#include "system_error.h"
#include "unique_handle_windows.h"
#include "wide_names_windows.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

namespace zorcommon {

// The text of error in UTF-8, without the line end and full stop that end it, so that it can
// stand inside a sentence; empty when the system has none.
inline std::string systemText(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text),
        0, nullptr);
    const LocalPointer<wchar_t> release(text);
    std::string reason =
        length != 0 ? fromWideReplacing(std::wstring_view(text, length), CP_UTF8) : std::string();
    while (!reason.empty() && std::string_view("\r\n .").find(reason.back()) != std::string::npos)
        reason.pop_back();
    return reason;
}

// error as a SystemError: Windows' own code and wording, or its number where Windows has no
// words for it, so that a message never ends in an empty reason.
inline SystemError win32Error(DWORD error)
{
    std::string text = systemText(error);
    if (text.empty())
        text = "system error " + std::to_string(error);
    return SystemError{error, std::move(text)};
}

// What the last failed Win32 call left, read before anything else can change it.
inline SystemError lastWin32Error() { return win32Error(::GetLastError()); }

}  // namespace zorcommon

#endif  // ZOR_COMMON_SYSTEM_TEXT_WINDOWS_H
