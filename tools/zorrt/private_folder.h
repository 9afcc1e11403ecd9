// The tool's private folder for the libraries' temporary files: TMPDIR/zorrt-PID-XXXXXX, named
// after the process that made it (XXXXXX unpredictable), so that a later run can remove what a
// run killed by SIGKILL left there, and never the folder of a run that is still going.
#ifndef ZORRT_TOOL_PRIVATE_FOLDER_H
#define ZORRT_TOOL_PRIVATE_FOLDER_H

#include <system_error.h>

#include <string>

namespace zorrt_tool {

// A new folder parent/zorrt-PID-XXXXXX of this process, for its owner alone, held as in use for
// as long as the process lives; empty with error set on failure.
std::string newPrivateFolder(const std::string& parent, zorcommon::SystemError& error);

// Removes from parent the private folders that runs of this user left when they were killed:
// a real folder (no link) of ours, whose process has ended and which no process holds in use.
void removeAbandonedPrivateFolders(const std::string& parent);

// The process id in name when it is the name of a private folder, otherwise 0.
unsigned long privateFolderProcess(const std::string& name);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_PRIVATE_FOLDER_H
