#include "command.h"

namespace zorrt_tool {

std::vector<OptionSpec> withCommonOptions(std::vector<OptionSpec> options)
{
    options.push_back({"help", 'h', false});
    options.push_back({"lang", '\0', true});
    return options;
}

void expectOperands(const ParsedArguments& arguments, std::size_t least, std::size_t most,
                    const char* what)
{
    const std::size_t count = arguments.operands().size();
    if (count < least) throw UsageError(std::string("missing ") + what);
    if (count > most)
        throw UsageError("unexpected argument '" + arguments.operands()[most] + "'");
}

}  // namespace zorrt_tool
