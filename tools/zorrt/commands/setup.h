// The shared setup a command's row asks for, which main does once for the command.
#ifndef ZORRT_TOOL_SETUP_H
#define ZORRT_TOOL_SETUP_H

#include "../arguments.h"
#include "../console.h"
#include "../crypto_context.h"
#include "../progress_line.h"
#include "../temporary_file.h"
#include "key_use.h"

#include <zorarchiver.h>

#include <memory>
#include <optional>

namespace zorrt_tool {

struct Needs {
    KeyUse key = KeyUse::None;
    // Whether a progress line may be shown for this command line; null for never.
    bool (*progress)(const ParsedArguments& arguments) = nullptr;
    // Operand 0 '-' is copied to a private file first, named *.EXT after --type when the
    // command takes one.
    bool standardInput = false;
    // The operands after the archive and the selection options choose entries.
    bool choosesEntries = false;
};

// What main set up for the command.
struct Setup {
    ZorArchOptions choice;                 // with choosesEntries: the entries chosen
    ContextPointer context;                // with a key use
    std::optional<ProgressLine> progress;  // with a progress predicate, enabled or not
    std::optional<ProgressAbove> above;    // the console's lines above the progress line
    std::unique_ptr<TemporaryFile> input;  // the copy of standard input, when it is read
};

// Reads what the row's needs take from the command line into setup; throws UsageError, and
// changes nothing outside the process, so it runs before anything is made.
void parseNeeds(const Needs& needs, const ParsedArguments& arguments, Setup& setup);

// Does the rest of what the row's needs say; false after a message when a part cannot be set
// up.
bool prepare(const Needs& needs, const ParsedArguments& arguments, Setup& setup, Console& console);

// True when long work may show a progress line: standard error is a terminal and -q was not
// given.
bool showsProgress(const ParsedArguments& arguments);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_SETUP_H
