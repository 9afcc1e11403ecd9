// Names in the tool's own messages, escaped so that a name can neither forge a line nor send
// escape sequences to the terminal, and shown as the user typed them.
#ifndef ZORRT_TOOL_SHOWN_NAME_H
#define ZORRT_TOOL_SHOWN_NAME_H

#include <printable_name.h>

#include <string>
#include <vector>

namespace zorrt_tool {

// A name from the command line: given is what the libraries were handed, typed is how the user
// wrote it. They differ on Windows, where the libraries take the ANSI code page's spelling or a
// short name, and typed is UTF-8.
struct PassedName {
    std::string given;
    std::string typed;
};

// Remembers the names the libraries were given, for every message after. Called once, before
// any other thread starts.
void rememberTypedNames(std::vector<PassedName> names);

// name as typed when the libraries were given it; otherwise name as a text of the tool's (on
// Windows a narrow name that is no UTF-8 is read in the ANSI code page).
std::string typedFormOf(const std::string& name);

// 'name' as typed, with control characters and bytes that are no UTF-8 escaped.
std::string quotedName(const std::string& name);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_SHOWN_NAME_H
