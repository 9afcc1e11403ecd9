#include "text_windows.h"

#include <unique_handle_windows.h>

#include <windows.h>

#include <climits>

namespace zorarchiver {
namespace {

std::wstring wideFrom(unsigned codePage, const std::string& text)
{
    if (text.empty() || text.size() > INT_MAX)
        return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, &wide[0],
                              length) != length)
        return std::wstring();
    return wide;
}

}  // namespace

std::wstring wideFromAnsi(const std::string& text) { return wideFrom(CP_ACP, text); }

std::wstring wideFromUtf8(const std::string& text) { return wideFrom(CP_UTF8, text); }

std::string utf8FromWide(const wchar_t* text, std::size_t length)
{
    if (text == nullptr || length == 0 || length > INT_MAX)
        return std::string();
    const int size = static_cast<int>(length);
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, size, &narrow[0], bytes, nullptr, nullptr);
    return narrow;
}

std::string systemReason(unsigned long error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text),
        0, nullptr);
    const zorcommon::LocalPointer<wchar_t> release(text);
    std::string reason = length != 0 ? utf8FromWide(text, length) : std::string();
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "system error " + std::to_string(error) : reason;
}

}  // namespace zorarchiver
