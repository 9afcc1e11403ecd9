// The paths a caller gives (an archive's, a destination's), as the system reads them:
// caller_paths_posix.cpp and caller_paths_windows.cpp.
#ifndef ZORARCHIVER_CALLER_PATHS_H
#define ZORARCHIVER_CALLER_PATHS_H

#include <string>
#include <string_view>

namespace zorarchiver {

// A path the caller gave (an archive's), as UTF-8 for messages: read in the ANSI code page on
// Windows, the bytes themselves elsewhere.
std::string givenPathText(std::string_view path);

// Whether c separates the components of a path given by the caller ('/', and '\\' on Windows).
bool isPathSeparator(char c);
// The last component of path: what follows its last separator (or a drive's colon on Windows).
std::string lastComponent(const std::string& path);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_CALLER_PATHS_H
