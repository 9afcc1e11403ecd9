#include "path_names.h"

namespace zorrt_tool::platform {

std::size_t lastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// A drive ("C:..."), or the root of the current drive or a share ("\...").
bool isAbsolutePath(const std::string& path)
{
    return (path.size() > 1 && path[1] == ':') || (!path.empty() && path[0] == '\\');
}

}  // namespace zorrt_tool::platform
