/*
 * Lists the process's objects through the dynamic loader and takes a library's version from the
 * ending of its file name.
 */
#include "loaded_libraries.h"

#include "path_names.h"

#include <link.h>

#include <filesystem>
#include <system_error>

namespace zorrt_tool::platform {

std::vector<std::string> loadedObjects()
{
    std::vector<std::string> paths;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            // The main program is reported with an empty name, so it is left out.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            // A value other than zero would end the walk early.
            return 0;
        },
        &paths);
    return paths;
}

std::string realPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved.string();
}

bool isLibrary(const std::string& file, const std::string& library, std::string& version)
{
    const std::string prefix = library + ".so";
    const std::string name = fileNameOf(file);
    if (name.rfind(prefix, 0) != 0)
        return false;
    // With prefix "libvq.so", "libvq.so.1.0.0" gives "1.0.0"; the + 1 skips the dot.
    version = name.size() > prefix.size() + 1 ? name.substr(prefix.size() + 1) : "(no version)";
    return true;
}

}  // namespace zorrt_tool::platform
