// The table of the tool's commands and the options before them: what main dispatches on, and
// what the manual and the completions must cover.
#ifndef ZORRT_TOOL_COMMAND_TABLE_H
#define ZORRT_TOOL_COMMAND_TABLE_H

#include "command.h"

#include <vector>

namespace zorrt_tool {

const std::vector<const Command*>& allCommands();

// --help, --version and --lang, given before COMMAND.
const std::vector<OptionSpec>& globalOptions();

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_COMMAND_TABLE_H
