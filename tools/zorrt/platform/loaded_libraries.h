// Which shared libraries the process has loaded, and their versions, for --version
// (loaded_libraries_posix.cpp, loaded_libraries_windows.cpp).
#ifndef ZORRT_TOOL_LOADED_LIBRARIES_H
#define ZORRT_TOOL_LOADED_LIBRARIES_H

#include <string>
#include <vector>

namespace zorrt_tool::platform {

// The paths of the shared objects loaded into the process, in load order.
std::vector<std::string> loadedObjects();
// The file that path leads to once every link is followed (libx.so.1 to libx.so.1.2.3);
// path itself when it cannot be resolved.
std::string realPath(const std::string& path);
// True when file (a real path from loadedObjects) is the library named library ("libvq"),
// with its version: from the file's name on POSIX (libvq.so.1.0.0), from the DLL's image
// header on Windows.
bool isLibrary(const std::string& file, const std::string& library, std::string& version);

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_LOADED_LIBRARIES_H
