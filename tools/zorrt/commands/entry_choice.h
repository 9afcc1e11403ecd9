// Which entries of an archive a command works on: the PATTERNs after the archive, --exclude,
// --strip-components and --charset, as the archive library takes them.
#ifndef ZORRT_TOOL_ENTRY_CHOICE_H
#define ZORRT_TOOL_ENTRY_CHOICE_H

#include "../arguments.h"

#include <zorarchiver.h>

#include <cstddef>

namespace zorrt_tool {

// The options of the choice, from the operands from firstPattern on and whichever of the
// selection options the command takes; throws UsageError for a bad --strip-components. An
// unknown charset is the library's to refuse, before it reads.
ZorArchOptions entryChoice(const ParsedArguments& arguments, std::size_t firstPattern);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_ENTRY_CHOICE_H
