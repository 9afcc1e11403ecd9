// Typing a password at the terminal, with echo off (password_prompt_posix.cpp,
// password_prompt_windows.cpp).
#ifndef ZORRT_TOOL_PASSWORD_PROMPT_H
#define ZORRT_TOOL_PASSWORD_PROMPT_H

#include <cstddef>
#include <string>

namespace zorrt_tool::platform {

// True when standard input is a terminal (a console on Windows) that a password can be typed on.
bool standardInputIsTerminal();

enum class Typed { Line, TooLong, Nothing };

// Writes prompt to standard error and reads one line from standard input with echo off, into
// buffer without its line end: Line with length set; TooLong when the line does not fit in
// capacity bytes; Nothing at the end of input or on an error. The caller wipes buffer, whatever
// the result. The terminal is put back as it was before this returns.
Typed readWithoutEcho(const std::string& prompt, char* buffer, std::size_t capacity,
                      std::size_t& length);

// Puts the terminal's echo back when a prompt has it off: for an interrupt that ends the tool
// in the middle of one. From any thread; does nothing otherwise.
void restoreEcho() noexcept;

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_PASSWORD_PROMPT_H
