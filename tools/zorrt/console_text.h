// What the tool's text meets on the way out: the terminal's character set, the Japanese
// messages' code page, a console and its width; console_text_posix.cpp and
// console_text_windows.cpp implement them.
#ifndef ZORRT_TOOL_CONSOLE_TEXT_H
#define ZORRT_TOOL_CONSOLE_TEXT_H

#include <cstddef>
#include <cstdio>
#include <string>

namespace zorrt_tool::platform {

// True when the tool's text goes out as UTF-8, so Japanese messages (code page 932) need
// converting: POSIX asks the locale (setting LC_CTYPE from the environment), Windows always.
bool textIsUtf8();
// Converts code page 932 bytes to UTF-8, a byte that is no character there becoming U+FFFD;
// false when the system has no such conversion.
bool cp932ToUtf8(const std::string& text, std::string& utf8);
// Writes the UTF-8 text to stream: on a Windows console as wide characters, with the progress
// line's erasing ("\x1b[K") done by the console's own calls; elsewhere as the bytes themselves.
void writeText(std::FILE* stream, const std::string& text);
// Writes to standard error without the stream's lock, for a thread that may interrupt
// another one in the middle of a write.
void writeStandardErrorDirectly(const char* text, std::size_t size);

// True when the standard error stream is a terminal.
bool standardErrorIsTerminal();
// Columns of the terminal on standard error; 80 when it cannot tell.
int terminalColumns();

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_CONSOLE_TEXT_H
