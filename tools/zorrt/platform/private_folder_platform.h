// What making a private folder, and telling its process, take from the system
// (private_folder_posix.cpp, private_folder_windows.cpp).
#ifndef ZORRT_TOOL_PRIVATE_FOLDER_PLATFORM_H
#define ZORRT_TOOL_PRIVATE_FOLDER_PLATFORM_H

#include <system_error.h>

#include <string>
#include <vector>

namespace zorrt_tool {
namespace platform {

// A new folder parent/prefixXXXXXX, accessible to its owner only; empty with error set on
// failure.
std::string makePrivateFolder(const std::string& parent, const std::string& prefix,
                              zorcommon::SystemError& error);

unsigned long currentProcessId();
// True while a process with this id exists, also one of another user.
bool processIsRunning(unsigned long id);
// The names in folder, without "." and ".."; empty when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder);
// True when path is a folder itself (not a link to one) owned by the user of this process.
bool isFolderOfCurrentUser(const std::string& path);
// Marks folder as in use by this process until the process ends (a lock on POSIX, an open handle
// on Windows), so that no other process takes it for abandoned, whatever its process id says.
void holdInUse(const std::string& folder);
// True when a process holds folder in use, or when that cannot be told.
bool isHeldInUse(const std::string& folder);

}  // namespace platform
}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_PRIVATE_FOLDER_PLATFORM_H
