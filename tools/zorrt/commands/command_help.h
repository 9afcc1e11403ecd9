// The text of 'zorrt NAME --help'.
#ifndef ZORRT_TOOL_COMMAND_HELP_H
#define ZORRT_TOOL_COMMAND_HELP_H

#include <string>

namespace zorrt_tool {

struct Command;

// The command's own words, then the options block that its table makes.
std::string helpOf(const Command& command);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_COMMAND_HELP_H
