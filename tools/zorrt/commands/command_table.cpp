/*
 * Lists the commands and the options before them in function-local statics, built on first use, so
 * the references returned stay valid until the program exits.
 */
#include "command_table.h"

namespace zorrt_tool {

const std::vector<const Command*>& allCommands()
{
    // Pointers to the commands' own objects, not copies.
    static const std::vector<const Command*> commands{
        &infoCommand(), &readCommand(),   &extractCommand(), &listCommand(),
        &testCommand(), &encodeCommand(), &keygenCommand()};
    return commands;
}

const std::vector<OptionSpec>& globalOptions()
{
    static const std::vector<OptionSpec> options{
        {"lang", '\0', true, "en|ja", "message language (default: from LC_ALL, LC_MESSAGES, LANG)"},
        {"help", 'h', false, "", "show this help, or a command's help after its name"},
        {"version", '\0', false, "", "show the version"}};
    return options;
}

}  // namespace zorrt_tool
