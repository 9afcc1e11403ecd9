#include "library_naming.h"

namespace tool_test {

// libvq keeps its prefix; the other DLLs are named without it (zorrt.dll).
std::string libraryFileName(const std::string& library)
{
    return (library == "libvq" ? library : library.substr(3)) + ".dll";
}

std::string shownLibraryVersion() { return "1.0"; }

bool librariesSwapByEnvironment() { return false; }

}  // namespace tool_test
