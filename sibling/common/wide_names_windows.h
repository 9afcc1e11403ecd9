// Conversions between the narrow names the libraries take (in the process's ANSI code page, as
// the CRT's fopen reads them) and the wide names of the Win32 calls. For the Windows platform
// files only.
#ifndef ZOR_COMMON_WIDE_NAMES_WINDOWS_H
#define ZOR_COMMON_WIDE_NAMES_WINDOWS_H

#include <windows.h>

#include <string>

namespace zorcommon {

// The wide form of text in codePage (CP_ACP for the names callers give, CP_UTF8 for names from
// archives). False when text is not valid in that code page: a name must never turn silently
// into another one.
inline bool toWide(const std::string& text, UINT codePage, std::wstring& wide)
{
    wide.clear();
    if (text.empty())
        return true;
    const int length = static_cast<int>(text.size());
    const int needed =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0)
        return false;
    wide.resize(static_cast<size_t>(needed));
    return ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, &wide[0],
                                 needed) == needed;
}

// The name in the ANSI code page. False when a character has no exact form there (no '?' or
// look-alike stands in: such a name would open another file).
inline bool toAnsiExactly(const std::wstring& wide, std::string& narrow)
{
    narrow.clear();
    if (wide.empty())
        return true;
    const int length = static_cast<int>(wide.size());
    const int needed =
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return false;
    narrow.resize(static_cast<size_t>(needed));
    if (::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, &narrow[0], needed, nullptr,
                              nullptr) != needed)
        return false;
    // A round trip is the one check that holds for every code page, UTF-8 included.
    std::wstring back;
    return toWide(narrow, CP_ACP, back) && back == wide;
}

}  // namespace zorcommon

#endif  // ZOR_COMMON_WIDE_NAMES_WINDOWS_H
