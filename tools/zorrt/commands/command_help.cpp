#include "command_help.h"

#include "command.h"

namespace zorrt_tool {

std::string helpOf(const Command& command)
{
    return command.about + "\n" + optionsHelp(command.options);
}

}  // namespace zorrt_tool
