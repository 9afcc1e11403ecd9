// Names in the tool's own messages, escaped so that a name can neither forge a line nor send
// escape sequences to the terminal.
#ifndef ZORRT_TOOL_SHOWN_NAME_H
#define ZORRT_TOOL_SHOWN_NAME_H

#include <printable_name.h>

#include <string>
#include <string_view>

namespace zorrt_tool {

// 'name', with control characters and bytes that are no UTF-8 escaped.
inline std::string quoted(std::string_view name)
{
    return "'" + zorcommon::printableName(name) + "'";
}

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_SHOWN_NAME_H
