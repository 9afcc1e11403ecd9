#include "command_line.h"

#include <cstdlib>

namespace zorrt_tool::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool libraryName(const std::string& typed, bool, std::string& narrow, std::string&)
{
    narrow = typed;
    return true;
}

void prepareStandardStreams() {}

void settleTimeZone()
{
    // Unset, glibc stats /etc/localtime under a process-wide lock at every mktime: libarchive
    // converts the time of each zip entry, and the workers serialise on that lock.
    ::setenv("TZ", ":/etc/localtime", 0);
}

}  // namespace zorrt_tool::platform
