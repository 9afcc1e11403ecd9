// The option rows that several commands share, each written once.
#ifndef ZORRT_TOOL_COMMON_OPTIONS_H
#define ZORRT_TOOL_COMMON_OPTIONS_H

#include "../arguments.h"

#include <vector>

namespace zorrt_tool {

// options with the rows every command takes: --lang and --help.
std::vector<OptionSpec> withCommonOptions(std::vector<OptionSpec> options);

// -v, whose meaning each command words itself.
OptionSpec verboseOption(const char* help);
// -q, for the commands with a progress line; summaries says whether it also drops the summary.
OptionSpec quietOption(bool summaries);

// The rows that choose an archive's entries (see entry_choice.h).
OptionSpec excludeOption();
OptionSpec stripComponentsOption();
OptionSpec charsetOption();

// --password-file, for the commands that read encrypted entries.
OptionSpec passwordFileOption();

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_COMMON_OPTIONS_H
