#include "console_text.h"

#include <wide_names_windows.h>

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <string_view>

namespace zorrt_tool::platform {
namespace {

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != FALSE;
}

bool writeWholly(HANDLE handle, const char* data, std::size_t size)
{
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, data, piece, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Code page 932 characters are one byte, or a lead byte and a trail byte.
bool isLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0; }

bool cp932ToWide(std::string_view text, std::wstring& result)
{
    std::wstring piece;
    if (text.empty() || !zorcommon::toWide(text, 932, piece))
        return false;
    result += piece;
    return true;
}

}  // namespace

namespace {

std::string ansiAsUtf8(const std::string& text)
{
    return zorcommon::fromWideReplacing(zorcommon::toWideReplacing(text, CP_ACP), CP_UTF8);
}

bool isUtf8Text(const std::string& text)
{
    std::wstring ignored;
    return zorcommon::toWide(text, CP_UTF8, ignored);
}

}  // namespace

std::string narrowAsText(const std::string& name)
{
    return isUtf8Text(name) ? name : ansiAsUtf8(name);
}

std::string libraryTextAsText(const std::string& text, bool japanese)
{
    if (isUtf8Text(text))
        return text;
    std::string utf8;
    if (japanese && cp932ToUtf8(text, utf8))
        return utf8;
    return ansiAsUtf8(text);
}

// The progress line moves with escape sequences, which a console before Windows 10 would show
// as text: there, it counts as no terminal.
bool standardErrorIsTerminal() { return isConsole(::GetStdHandle(STD_ERROR_HANDLE)); }

int terminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO information{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &information))
        return 80;
    const int columns = information.srWindow.Right - information.srWindow.Left + 1;
    return columns > 0 ? columns : 80;
}

bool textIsUtf8() { return true; }

bool cp932ToUtf8(const std::string& text, std::string& utf8)
{
    if (!::IsValidCodePage(932))
        return false;
    std::wstring converted;
    if (!text.empty() && !cp932ToWide(text, converted)) {
        // One character at a time, so that only the bytes that are none become U+FFFD.
        converted.clear();
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t length =
                isLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
            if (cp932ToWide(std::string_view(text).substr(at, length), converted)) {
                at += length;
            } else {
                converted += L'\xFFFD';
                ++at;
            }
        }
    }
    utf8 = zorcommon::fromWideReplacing(converted, CP_UTF8);
    return true;
}

namespace {

// The one escape sequence the tool writes (the progress line's): erase to the end of the line.
constexpr wchar_t kEraseToEndOfLine[] = L"\x1b[K";

void writeWide(HANDLE console, const wchar_t* text, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size - done, 8192));
        if (!::WriteConsoleW(console, text + done, piece, &written, nullptr) || written == 0)
            return;
        done += written;
    }
}

void eraseToEndOfLine(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO information{};
    if (!::GetConsoleScreenBufferInfo(console, &information))
        return;
    DWORD erased = 0;
    ::FillConsoleOutputCharacterW(
        console, L' ', static_cast<DWORD>(information.dwSize.X - information.dwCursorPosition.X),
        information.dwCursorPosition, &erased);
}

// A console shows UTF-16 whatever its code page. The erasing goes through the console's own
// calls, so it works where escape sequences are not understood (before Windows 10, wine).
void writeToConsole(HANDLE console, const std::wstring& text)
{
    const std::size_t sequence = std::char_traits<wchar_t>::length(kEraseToEndOfLine);
    for (std::size_t at = 0;;) {
        const std::size_t erase = text.find(kEraseToEndOfLine, at);
        const std::size_t end = erase == std::wstring::npos ? text.size() : erase;
        writeWide(console, text.data() + at, end - at);
        if (erase == std::wstring::npos)
            return;
        eraseToEndOfLine(console);
        at = erase + sequence;
    }
}

}  // namespace

void writeText(std::FILE* stream, const std::string& text)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    if (!isConsole(handle)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);  // what the stream holds goes first
    writeToConsole(handle, zorcommon::toWideReplacing(text, CP_UTF8));
}

void writeStandardErrorDirectly(const char* text, std::size_t size)
{
    const HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
    if (isConsole(errors))
        writeToConsole(errors, zorcommon::toWideReplacing(std::string_view(text, size), CP_UTF8));
    else
        writeWholly(errors, text, size);
}

}  // namespace zorrt_tool::platform
