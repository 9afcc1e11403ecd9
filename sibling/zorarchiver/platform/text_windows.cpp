/*
 * Converts strictly towards UTF-16, where text that does not fit the encoding gives an empty
 * result, and with replacement on the way back to UTF-8.
 */
#include "text_windows.h"

#include <wide_names_windows.h>

#include <windows.h>

#include <string_view>

namespace zorarchiver {
namespace {

std::wstring strictlyWide(const std::string& text, UINT codePage)
{
    std::wstring wide;
    // Empty text and failed conversion look the same to the caller.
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

}  // namespace zorarchiver
