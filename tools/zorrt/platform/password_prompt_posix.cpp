/*
 * Reads one line from standard input while the terminal's echo is off, then puts the settings
 * back. The saved settings and the flag are shared with restoreEcho under one mutex. The mutex is
 * free while the line is read, so restoreEcho can step in from another thread during a prompt.
 */
#include "password_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace zorrt_tool::platform {
namespace {

// The terminal's settings from before a prompt, while it has echo off.
std::mutex echoMutex;
bool echoOff = false;
termios beforePrompt{};

void writeToStandardError(const std::string& text)
{
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        // write may take part of the text, so the loop goes on from the first byte not yet
        // written.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

// One byte at a time with read(2): the C library's buffer would keep a copy of the password.
Typed readLine(char* buffer, std::size_t capacity, std::size_t& length)
{
    length = 0;
    bool tooLong = false;
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (tooLong)
                return Typed::TooLong;
            // Input that ends without a line feed still counts as a line if something was typed.
            return length > 0 ? Typed::Line : Typed::Nothing;
        }
        if (c == '\n')
            return tooLong ? Typed::TooLong : Typed::Line;
        // A line of exactly capacity bytes fits: with capacity 4, "abcd" is a Line and "abcde" is
        // TooLong. The rest of a long line is still read, so that it is not left for the next
        // reader.
        if (length == capacity)
            tooLong = true;
        else if (!tooLong)
            buffer[length++] = c;
        c = 0;
    }
}

}  // namespace

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

Typed readWithoutEcho(const std::string& prompt, char* buffer, std::size_t capacity,
                      std::size_t& length)
{
    length = 0;
    termios original{};
    if (::tcgetattr(STDIN_FILENO, &original) != 0)
        return Typed::Nothing;
    termios quiet = original;
    // ECHONL goes too, as it would echo the line feed even without ECHO.
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    writeToStandardError(prompt);
    {
        const std::lock_guard<std::mutex> lock(echoMutex);
        beforePrompt = original;
        // TCSAFLUSH drops input that was typed but not yet read. The flag is set under the same
        // lock as the change, so restoreEcho sees both or neither.
        echoOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    const Typed typed = readLine(buffer, capacity, length);
    {
        const std::lock_guard<std::mutex> lock(echoMutex);
        // False when restoreEcho has already put the settings back or echo could not be turned
        // off.
        if (echoOff)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &original);
        echoOff = false;
    }
    // The line feed typed was not echoed.
    writeToStandardError("\n");
    return typed;
}

void restoreEcho() noexcept
{
    const std::lock_guard<std::mutex> lock(echoMutex);
    if (echoOff)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &beforePrompt);
    echoOff = false;
}

}  // namespace zorrt_tool::platform
