// How the build's libraries are named and versioned on each system, for the tool's version
// report (library_naming_posix.cpp, library_naming_windows.cpp).
#ifndef ZORRT_TESTS_TOOL_LIBRARY_NAMING_H
#define ZORRT_TESTS_TOOL_LIBRARY_NAMING_H

#include <filesystem>
#include <map>
#include <string>

namespace tool_test {

// The file a library ("libvq") of the build is loaded from: libvq.so.1.0.0, libvq.dll.
std::string libraryFileName(const std::string& library);
// The version the tool shows for it: from the file's name (1.0.0), or from a DLL's image
// header, which holds major and minor only (1.0).
std::string shownLibraryVersion();
// Another build of libvq in folder, and how to run the tool so that it loads that one: through
// LD_LIBRARY_PATH with a copy named version 1.7.3 (POSIX), or a copy of the tool and its DLLs
// whose libvq.dll says version 1.7 in its image header (Windows, where the program's own folder
// comes first). shownAs is how --version names it, up to the folder.
struct SwappedLibrary {
    std::string program;
    std::map<std::string, std::string> environment;
    std::string shownAs;
    std::filesystem::path file;
};
SwappedLibrary swapInLibvq(const std::filesystem::path& folder, const std::string& tool,
                           const std::string& libvq);

}  // namespace tool_test

#endif  // ZORRT_TESTS_TOOL_LIBRARY_NAMING_H
