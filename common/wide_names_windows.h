// Conversions between the narrow names the libraries take (in the process's ANSI code page, as
// the CRT's fopen reads them), UTF-8 text and the wide names of the Win32 calls. Every
// MultiByteToWideChar and WideCharToMultiByte of the Windows files is here. For the Windows
// platform files and tests only.
#ifndef ZOR_COMMON_WIDE_NAMES_WINDOWS_H
#define ZOR_COMMON_WIDE_NAMES_WINDOWS_H

#include <windows.h>

#include <climits>
#include <string>
#include <string_view>

namespace zorcommon {

namespace detail {

// MultiByteToWideChar and WideCharToMultiByte, each asked for the length first; false when
// the system refuses the text or it is too long for an int.
inline bool convertToWide(std::string_view text, UINT codePage, DWORD flags, std::wstring& wide)
{
    wide.clear();
    if (text.empty())
        return true;
    if (text.size() > INT_MAX)
        return false;
    const int length = static_cast<int>(text.size());
    const int needed = ::MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
    if (needed <= 0)
        return false;
    wide.resize(static_cast<size_t>(needed));
    return ::MultiByteToWideChar(codePage, flags, text.data(), length, &wide[0], needed) == needed;
}

inline bool convertFromWide(std::wstring_view wide, UINT codePage, DWORD flags, std::string& narrow)
{
    narrow.clear();
    if (wide.empty())
        return true;
    if (wide.size() > INT_MAX)
        return false;
    const int length = static_cast<int>(wide.size());
    const int needed =
        ::WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return false;
    narrow.resize(static_cast<size_t>(needed));
    return ::WideCharToMultiByte(codePage, flags, wide.data(), length, &narrow[0], needed, nullptr,
                                 nullptr) == needed;
}

}  // namespace detail

// The wide form of text in codePage (CP_ACP for the names callers give, CP_UTF8 for names from
// archives). Invalid input: false, so that a name never turns silently into another one.
inline bool toWide(std::string_view text, UINT codePage, std::wstring& wide)
{
    return detail::convertToWide(text, codePage, MB_ERR_INVALID_CHARS, wide);
}

// The wide form of text in codePage. Invalid input: each bad byte becomes U+FFFD (or the code
// page's own stand-in); empty when the system refuses the text as a whole.
inline std::wstring toWideReplacing(std::string_view text, UINT codePage)
{
    std::wstring wide;
    if (!detail::convertToWide(text, codePage, 0, wide))
        wide.clear();
    return wide;
}

// The text in codePage. Invalid input: for CP_UTF8 a lone surrogate becomes U+FFFD; for any
// other code page a character without an exact form becomes its default character ('?'),
// never a look-alike (no best fit: a full-width solidus must not become '/'). Empty when the
// system refuses the text as a whole.
inline std::string fromWideReplacing(std::wstring_view wide, UINT codePage)
{
    std::string narrow;
    if (!detail::convertFromWide(wide, codePage, codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS,
                                 narrow))
        narrow.clear();
    return narrow;
}

// The name in the ANSI code page. Invalid input: false when a character has no exact form
// there (no '?' or look-alike stands in: such a name would open another file).
inline bool toAnsiExactly(const std::wstring& wide, std::string& narrow)
{
    // A round trip is the one check that holds for every code page, UTF-8 included.
    std::wstring back;
    return detail::convertFromWide(wide, CP_ACP, 0, narrow) && toWide(narrow, CP_ACP, back) &&
           back == wide;
}

}  // namespace zorcommon

#endif  // ZOR_COMMON_WIDE_NAMES_WINDOWS_H
