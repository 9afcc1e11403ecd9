// A subcommand of the tool: its help, its options, and what it does.
#ifndef ZORRT_TOOL_COMMAND_H
#define ZORRT_TOOL_COMMAND_H

#include "../arguments.h"
#include "../output_file.h"

#include <zorrt.h>

#include <string>
#include <vector>

namespace zorrt_tool {

class Console;

// Exit statuses shared by every command.
enum ExitStatus { kSuccess = 0, kFailure = 1, kUsage = 2 };

struct Command {
    const char* name;
    const char* summary;  // one line for the overview
    std::string about;    // 'zorrt NAME --help' before its options block, which the table makes
    std::vector<OptionSpec> options;
    // Throws UsageError for a command line it cannot use.
    int (*run)(const ParsedArguments& arguments, Console& console);
};

const Command& infoCommand();
const Command& readCommand();
const Command& extractCommand();
const Command& encodeCommand();
const Command& keygenCommand();
const Command& listCommand();
const Command& testCommand();

// The whole text of 'zorrt NAME --help'.
std::string helpOf(const Command& command);

// Writes bytes to the file path safely (see writeOutputFile); a failure is reported on console.
int writeOutput(const std::string& path, const ZorByteArray& bytes, ExistingOutput existing,
                Console& console);

// True when long work may show a progress line: standard error is a terminal and -q was not
// given.
bool showsProgress(const ParsedArguments& arguments);

// Options every command takes.
std::vector<OptionSpec> withCommonOptions(std::vector<OptionSpec> options);

// Throws UsageError unless there are between least and most operands.
void expectOperands(const ParsedArguments& arguments, std::size_t least, std::size_t most,
                    const char* what);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_COMMAND_H
