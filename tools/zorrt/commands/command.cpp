#include "command.h"

#include "../shown_name.h"

namespace zorrt_tool {

void expectOperands(const ParsedArguments& arguments, std::size_t least, std::size_t most,
                    const char* what)
{
    const std::size_t count = arguments.operands().size();
    if (count < least)
        throw UsageError(std::string("missing ") + what);
    // With more than most operands, index most is the first one too many.
    if (count > most)
        throw UsageError("unexpected argument " + quotedName(arguments.operands()[most]));
}

}  // namespace zorrt_tool
