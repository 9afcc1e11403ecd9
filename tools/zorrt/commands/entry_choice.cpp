/*
 * Gathers the operands from firstPattern on and the selection options into one ZorArchOptions,
 * asking accepts() first because the commands that share it do not all have the same rows.
 */
#include "entry_choice.h"

namespace zorrt_tool {

ZorArchOptions entryChoice(const ParsedArguments& arguments, std::size_t firstPattern)
{
    ZorArchOptions options;
    const std::vector<std::string>& operands = arguments.operands();
    for (std::size_t i = firstPattern; i < operands.size(); ++i)
        options.patterns.push_back(operands[i]);
    if (arguments.accepts("exclude"))
        options.excludes = arguments.values("exclude");
    if (arguments.accepts("strip-components") && arguments.has("strip-components")) {
        const int strip = parseInteger(arguments.value("strip-components"), "--strip-components");
        // Refused before the cast: -1 as a 32-bit unsigned would become 4294967295. Without the
        // option the library's default stays.
        if (strip < 0)
            throw UsageError("option '--strip-components' needs a number from 0 on");
        options.stripComponents = static_cast<unsigned>(strip);
    }
    if (arguments.accepts("charset"))
        options.nameCharset = arguments.value("charset");
    return options;
}

}  // namespace zorrt_tool
