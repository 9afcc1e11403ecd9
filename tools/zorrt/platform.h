// The tool's command line, standard streams and console calls that differ between systems;
// platform_posix.cpp and platform_windows.cpp implement them. The other concerns have a
// header each (file_status.h, path_names.h, links.h, file_writes.h, temporary_folder.h,
// loaded_libraries.h, local_time.h, interrupt_watcher.h). Narrow names are what the
// libraries take: bytes as given on POSIX, the ANSI code page on Windows.
#ifndef ZORRT_TOOL_PLATFORM_H
#define ZORRT_TOOL_PLATFORM_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace zorrt_tool::platform {

// The arguments after the program's name. On Windows they are taken from the wide command
// line, so that the conversion to narrow names happens once and the same way everywhere.
std::vector<std::string> commandLineArguments(int argc, char** argv);
// Standard input, output and error carry bytes unchanged (no "\r\n" on Windows).
void prepareStandardStreams();
// Names the local time zone once for the process when nothing names it (TZ unset, POSIX only),
// so that the C library need not look for it again at every conversion.
void settleTimeZone();

// True when the standard error stream is a terminal.
bool standardErrorIsTerminal();
// Columns of the terminal on standard error; 80 when it cannot tell.
int terminalColumns();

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

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_PLATFORM_H
