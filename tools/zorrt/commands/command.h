// A subcommand of the tool: its help, its options, what it needs set up, and what it does.
#ifndef ZORRT_TOOL_COMMAND_H
#define ZORRT_TOOL_COMMAND_H

#include "../arguments.h"
#include "common_options.h"
#include "exit_status.h"
#include "setup.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zorrt_tool {

class Console;

struct Command {
    const char* name;
    const char* summary;  // one line for the overview
    std::string about;    // 'zorrt NAME --help' before its options block, which the table makes
    std::vector<OptionSpec> options;
    Needs needs;
    // Before any setup: throws UsageError for a command line it cannot use, and returns false
    // after a message when it cannot start for another reason.
    bool (*check)(const ParsedArguments& arguments, Console& console);
    int (*run)(const ParsedArguments& arguments, Setup& setup, Console& console);
    // How many operands, from the first, name files (kAllOperands: every one); '-' among them
    // is standard input. The others are text.
    std::size_t nameOperands = 0;
};

constexpr std::size_t kAllOperands = static_cast<std::size_t>(-1);

const Command& infoCommand();
const Command& readCommand();
const Command& extractCommand();
const Command& encodeCommand();
const Command& keygenCommand();
const Command& listCommand();
const Command& testCommand();

// Throws UsageError unless there are between least and most operands.
void expectOperands(const ParsedArguments& arguments, std::size_t least, std::size_t most,
                    const char* what);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_COMMAND_H
