// How the tool starts: its arguments, its standard streams and the time zone, which differ
// between systems; command_line_posix.cpp and command_line_windows.cpp implement them.
#ifndef ZORRT_TOOL_COMMAND_LINE_H
#define ZORRT_TOOL_COMMAND_LINE_H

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

// The narrow name that the libraries open for typed, a name from the command line: typed itself
// on POSIX. On Windows, where typed is UTF-8: its spelling in the ANSI code page, else the short
// name of the file or folder it names (a missing folder is made first when makeFolder is set, so
// that it has one). False, with problem naming typed as it was typed, when there is none.
bool libraryName(const std::string& typed, bool makeFolder, std::string& narrow,
                 std::string& problem);

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_COMMAND_LINE_H
