#include "command.h"

#include "../console.h"
#include "../platform/console_text.h"
#include "../shown_name.h"
#include "standard_input.h"

namespace zorrt_tool {

std::vector<OptionSpec> withCommonOptions(std::vector<OptionSpec> options)
{
    options.push_back({"lang", '\0', true, "en|ja", "message language"});
    options.push_back({"help", 'h', false, "", "show this help"});
    return options;
}

std::string helpOf(const Command& command)
{
    return command.about + "\n" + optionsHelp(command.options);
}

bool prepare(const Command& command, const ParsedArguments& arguments, Setup& setup,
             Console& console)
{
    const Needs& needs = command.needs;
    if (needs.key != KeyUse::None) {
        const std::string keyFile = keyFilePath(arguments);
        setup.context = keyFile.empty() && needs.key == KeyUse::IfGiven
                            ? contextWithoutKey()
                            : contextFromKeyFile(keyFile, console);
        if (!setup.context)
            return false;
    }
    if (needs.progress != nullptr)
        setup.progress.emplace(console, needs.progress(arguments));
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

int writeOutput(const std::string& path, const ZorByteArray& bytes, ExistingOutput existing,
                Console& console)
{
    std::string error;
    if (writeOutputFile(path, bytes.getData(), static_cast<std::size_t>(bytes.getSize()), existing,
                        error))
        return kSuccess;
    console.error(error);
    return kFailure;
}

void expectOperands(const ParsedArguments& arguments, std::size_t least, std::size_t most,
                    const char* what)
{
    const std::size_t count = arguments.operands().size();
    if (count < least)
        throw UsageError(std::string("missing ") + what);
    if (count > most)
        throw UsageError("unexpected argument " + quotedName(arguments.operands()[most]));
}

}  // namespace zorrt_tool
