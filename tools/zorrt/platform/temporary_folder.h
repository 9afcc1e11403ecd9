// Where temporary files go, and their removal (temporary_folder_posix.cpp,
// temporary_folder_windows.cpp).
#ifndef ZORRT_TOOL_TEMPORARY_FOLDER_H
#define ZORRT_TOOL_TEMPORARY_FOLDER_H

#include <string>

namespace zorrt_tool::platform {

// The system's folder for temporary files when TMPDIR is not set.
std::string defaultTemporaryFolder();
// Points the libraries' temporary files at folder (TMPDIR).
void setTemporaryFolder(const std::string& folder);

// Removes path and everything below it; true when it is gone.
bool removeTree(const std::string& path);
// Removes the file path; a missing file counts as removed.
void removeFile(const std::string& path);

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_TEMPORARY_FOLDER_H
