#include "library_naming.h"

namespace tool_test {

std::string libraryFileName(const std::string& library) { return library + ".so.1.0.0"; }

std::string shownLibraryVersion() { return "1.0.0"; }

bool librariesSwapByEnvironment() { return true; }

}  // namespace tool_test
