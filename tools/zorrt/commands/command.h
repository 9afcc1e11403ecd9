// A subcommand of the tool: its help, its options, and what it does.
#ifndef ZORRT_TOOL_COMMAND_H
#define ZORRT_TOOL_COMMAND_H

#include "../arguments.h"
#include "../crypto_context.h"
#include "../output_file.h"
#include "../progress_line.h"
#include "../temporary_file.h"

#include <zorrt.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorrt_tool {

class Console;

// Exit statuses shared by every command.
enum ExitStatus { kSuccess = 0, kFailure = 1, kUsage = 2 };

// Where a command's key comes from: none, the key file when one is given (decoding without
// one fails with a message saying so), or a key file that must be given.
enum class KeyUse { None, IfGiven, Required };

// The shared setup a command's row asks for, which main does once, in this order, after the
// command's check and before its run.
struct Needs {
    KeyUse key = KeyUse::None;
    // Whether a progress line may be shown for this command line; null for never.
    bool (*progress)(const ParsedArguments& arguments) = nullptr;
    // Operand 0 '-' is copied to a private file first, named *.EXT after --type when the
    // command takes one.
    bool standardInput = false;
};

// What main set up for the command.
struct Setup {
    ContextPointer context;                // with a key use
    std::optional<ProgressLine> progress;  // with a progress predicate, enabled or not
    std::unique_ptr<TemporaryFile> input;  // the copy of standard input, when it is read
};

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

// Does what the row's needs say; false after a message when a part cannot be set up.
bool prepare(const Command& command, const ParsedArguments& arguments, Setup& setup,
             Console& console);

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
