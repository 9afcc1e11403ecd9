// Standard input for the commands that need a file: a private temporary copy, shown to the
// user as "standard input".
#ifndef ZORRT_TOOL_STANDARD_INPUT_H
#define ZORRT_TOOL_STANDARD_INPUT_H

#include "../temporary_file.h"

#include <memory>
#include <string>

namespace zorrt_tool {

class Console;

// Copies standard input to its end into a new file in the temporary folder, named with
// suffix, and has every later line of the console name it "standard input". Null after a
// message when the copy fails.
std::unique_ptr<TemporaryFile> copyStandardInput(const std::string& suffix, Console& console);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_STANDARD_INPUT_H
