// How the build's libraries are named and versioned on each system, for the tool's version
// report (library_naming_posix.cpp, library_naming_windows.cpp).
#ifndef ZORRT_TESTS_TOOL_LIBRARY_NAMING_H
#define ZORRT_TESTS_TOOL_LIBRARY_NAMING_H

#include <string>

namespace tool_test {

// The file a library ("libvq") of the build is loaded from: libvq.so.1.0.0, libvq.dll.
std::string libraryFileName(const std::string& library);
// The version the tool shows for it: from the file's name (1.0.0), or from a DLL's image
// header, which holds major and minor only (1.0).
std::string shownLibraryVersion();
// True when the environment can put another build of a library in place (LD_LIBRARY_PATH);
// Windows looks beside the program first.
bool librariesSwapByEnvironment();

}  // namespace tool_test

#endif  // ZORRT_TESTS_TOOL_LIBRARY_NAMING_H
