#include "setup.h"

#include "../platform/console_text.h"
#include "entry_choice.h"
#include "standard_input.h"

namespace zorrt_tool {

void parseNeeds(const Needs& needs, const ParsedArguments& arguments, Setup& setup)
{
    if (needs.choosesEntries)
        setup.choice = entryChoice(arguments, 1);
}

bool prepare(const Needs& needs, const ParsedArguments& arguments, Setup& setup, Console& console)
{
    if (needs.key != KeyUse::None) {
        const std::string keyFile = keyFilePath(arguments);
        setup.context = keyFile.empty() && needs.key == KeyUse::IfGiven
                            ? contextWithoutKey()
                            : contextFromKeyFile(keyFile, console);
        if (!setup.context)
            return false;
    }
    if (needs.progress != nullptr) {
        setup.progress.emplace(needs.progress(arguments));
        setup.above.emplace(console, *setup.progress);
    }
    if (needs.standardInput && !arguments.operands().empty() && arguments.operands()[0] == "-") {
        // Standard input has no name, so its copy's name carries the kind.
        const std::string type = arguments.accepts("type") ? arguments.value("type") : "";
        setup.input = copyStandardInput(type.empty() ? "" : "." + type, console);
        if (!setup.input)
            return false;
    }
    return true;
}

bool showsProgress(const ParsedArguments& arguments)
{
    return !arguments.has("quiet") && platform::standardErrorIsTerminal();
}

}  // namespace zorrt_tool
