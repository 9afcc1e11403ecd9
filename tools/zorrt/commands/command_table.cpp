#include "command_table.h"

namespace zorrt_tool {

const std::vector<const Command*>& allCommands()
{
    static const std::vector<const Command*> commands{
        &infoCommand(), &readCommand(),   &extractCommand(), &listCommand(),
        &testCommand(), &encodeCommand(), &keygenCommand()};
    return commands;
}

const std::vector<OptionSpec>& globalOptions()
{
    static const std::vector<OptionSpec> options{
        {"help", 'h', false}, {"version", '\0', false}, {"lang", '\0', true}};
    return options;
}

}  // namespace zorrt_tool
