// The names on a command line in the form the libraries open, chosen by the command's row.
#ifndef ZORRT_TOOL_LIBRARY_NAMES_H
#define ZORRT_TOOL_LIBRARY_NAMES_H

#include "../shown_name.h"
#include "command.h"

#include <vector>

namespace zorrt_tool {

// typed with each name (the row's name operands but '-', and the values of its options of kind
// Name or Destination) replaced by the narrow name the libraries open, a missing destination
// made first where that is the only way to have one. names receives every operand and name, as
// given to the libraries and as typed. False after a message naming the name as typed when one
// has no such form.
bool spellNames(const Command& command, const ParsedArguments& typed, ParsedArguments& spelled,
                std::vector<PassedName>& names, Console& console);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_LIBRARY_NAMES_H
