// Names in the tool's own messages, escaped so that a name can neither forge a line nor send
// escape sequences to the terminal.
#ifndef ZORRT_TOOL_SHOWN_NAME_H
#define ZORRT_TOOL_SHOWN_NAME_H

#include <printable_name.h>

namespace zorrt_tool {

// 'name', with control characters and bytes that are no UTF-8 escaped.
using zorcommon::quotedName;

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_SHOWN_NAME_H
