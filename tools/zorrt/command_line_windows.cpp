#include "command_line.h"

#include <unique_handle_windows.h>
#include <wide_names_windows.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

namespace zorrt_tool::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    const zorcommon::LocalPointer<LPWSTR> wideArguments(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (wideArguments == nullptr)
        return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(zorcommon::fromWideReplacing(wideArguments.get()[i], CP_ACP));
    return arguments;
}

void settleTimeZone() {}

void prepareStandardStreams()
{
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace zorrt_tool::platform
