// The parts of a path as the system separates them: '/' on POSIX, '\\' and '/' on Windows
// (path_names_posix.cpp, path_names_windows.cpp); the rest is the same everywhere.
#ifndef ZORRT_TOOL_PATH_NAMES_H
#define ZORRT_TOOL_PATH_NAMES_H

#include <cstddef>
#include <string>

namespace zorrt_tool::platform {

// Where the last folder separator of path is, or npos.
std::size_t lastSeparator(const std::string& path);
// True when path does not start from the current folder.
bool isAbsolutePath(const std::string& path);

// The folder path is in: "." for a bare name, the root for a name in it.
inline std::string folderOf(const std::string& path)
{
    const auto separator = lastSeparator(path);
    if (separator == std::string::npos)
        return ".";
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

// What stands before path's last component, its separator included; empty for a bare name.
inline std::string folderPrefixOf(const std::string& path)
{
    const auto separator = lastSeparator(path);
    return separator == std::string::npos ? "" : path.substr(0, separator + 1);
}

// path's last component.
inline std::string fileNameOf(const std::string& path)
{
    const auto separator = lastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_PATH_NAMES_H
