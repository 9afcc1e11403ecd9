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

// A narrow name from the system or a library as the tool's text: on Windows a name that is no
// UTF-8 is read in the ANSI code page; elsewhere the bytes stay as they are.
std::string narrowAsText(const std::string& name);
// A library's text between the names it carries, as the tool's text. On Windows the library's
// own words are ASCII or UTF-8, or, in Japanese, zorrt's catalogue in code page 932; what else
// is no UTF-8 is a name in the ANSI code page. Elsewhere the bytes stay: the line channel
// converts Japanese lines for a UTF-8 terminal.
std::string libraryTextAsText(const std::string& text, bool japanese);

// True when the standard error stream is a terminal.
bool standardErrorIsTerminal();
// Columns of the terminal on standard error; 80 when it cannot tell.
int terminalColumns();

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_CONSOLE_TEXT_H
