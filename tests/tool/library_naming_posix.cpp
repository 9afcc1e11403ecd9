/*
 * Names libraries by their versioned file names and swaps in another libvq through
 * LD_LIBRARY_PATH, leaving the tool itself where it is.
 */
#include "library_naming.h"

namespace tool_test {

std::string libraryFileName(const std::string& library) { return library + ".so.1.0.0"; }

std::string shownLibraryVersion() { return "1.0.0"; }

SwappedLibrary swapInLibvq(const std::filesystem::path& folder, const std::string& tool,
                           const std::string& libvq)
{
    std::filesystem::copy_file(libvq, folder / "libvq.so.1.7.3");
    // The target is relative, so it resolves within folder.
    std::filesystem::create_symlink("libvq.so.1.7.3", folder / "libvq.so.1");
    return {tool, {{"LD_LIBRARY_PATH", folder.string()}}, "libvq 1.7.3", folder / "libvq.so.1.7.3"};
}

}  // namespace tool_test
