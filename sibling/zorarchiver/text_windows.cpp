/*
 * Converts text between the narrow encodings and UTF-16, and turns Windows error codes into
 * readable reasons. Conversions to UTF-16 are strict and give an empty string on failure, while
 * those to UTF-8 replace what they cannot convert.
 */
#include "text_windows.h"

#include <unique_handle_windows.h>
#include <wide_names_windows.h>

#include <windows.h>

#include <string_view>

namespace zorarchiver {
namespace {

std::wstring strictlyWide(const std::string& text, UINT codePage)
{
    std::wstring wide;
    return zorcommon::toWide(text, codePage, wide) ? wide : std::wstring();
}

}  // namespace

std::wstring wideFromAnsi(const std::string& text) { return strictlyWide(text, CP_ACP); }

std::wstring wideFromUtf8(const std::string& text) { return strictlyWide(text, CP_UTF8); }

std::string utf8FromWide(const wchar_t* text, std::size_t length)
{
    if (text == nullptr)
        return std::string();
    return zorcommon::fromWideReplacing(std::wstring_view(text, length), CP_UTF8);
}

std::string systemReason(unsigned long error)
{
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast; release
    // frees it on return. Inserts are ignored because no arguments are passed for them.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text),
        0, nullptr);
    const zorcommon::LocalPointer<wchar_t> release(text);
    std::string reason = length != 0 ? utf8FromWide(text, length) : std::string();
    // System messages usually end in a full stop and a line break. An unknown code such as 99999
    // yields "system error 99999".
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "system error " + std::to_string(error) : reason;
}

}  // namespace zorarchiver
