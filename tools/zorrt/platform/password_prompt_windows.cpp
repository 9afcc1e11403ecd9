#include "password_prompt.h"

#include <windows.h>

#include <mutex>

namespace zorrt_tool::platform {
namespace {

// The console's input mode from before a prompt, while it has echo off.
std::mutex echoMutex;
bool echoOff = false;
DWORD beforePrompt = 0;

void writeToStandardError(const std::string& text)
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                &written, nullptr);
}

// One character at a time, so nothing is read beyond the line; the bytes are the console's
// input code page's, as typed. The line ends in "\r\n".
Typed readLine(HANDLE input, char* buffer, std::size_t capacity, std::size_t& length)
{
    length = 0;
    bool tooLong = false;
    for (;;) {
        char c = 0;
        DWORD got = 0;
        if (!::ReadConsoleA(input, &c, 1, &got, nullptr) || got == 0) {
            if (tooLong)
                return Typed::TooLong;
            return length > 0 ? Typed::Line : Typed::Nothing;
        }
        if (c == '\n')
            return tooLong ? Typed::TooLong : Typed::Line;
        if (c == '\r')
            continue;
        if (length == capacity)
            tooLong = true;
        else if (!tooLong)
            buffer[length++] = c;
        c = 0;
    }
}

}  // namespace

bool standardInputIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
}

Typed readWithoutEcho(const std::string& prompt, char* buffer, std::size_t capacity,
                      std::size_t& length)
{
    length = 0;
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD original = 0;
    if (!::GetConsoleMode(input, &original))
        return Typed::Nothing;
    // Line input and Ctrl+C as usual; only the echo goes.
    const DWORD quiet = (original & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                        ENABLE_PROCESSED_INPUT;
    writeToStandardError(prompt);
    {
        const std::lock_guard<std::mutex> lock(echoMutex);
        beforePrompt = original;
        echoOff = ::SetConsoleMode(input, quiet) != FALSE;
    }
    const Typed typed = readLine(input, buffer, capacity, length);
    {
        const std::lock_guard<std::mutex> lock(echoMutex);
        if (echoOff)
            ::SetConsoleMode(input, original);
        echoOff = false;
    }
    // The line end typed was not echoed.
    writeToStandardError("\r\n");
    return typed;
}

void restoreEcho() noexcept
{
    const std::lock_guard<std::mutex> lock(echoMutex);
    if (echoOff)
        ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), beforePrompt);
    echoOff = false;
}

}  // namespace zorrt_tool::platform
