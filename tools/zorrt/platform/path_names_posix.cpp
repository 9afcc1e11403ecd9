/*
 * Treats '/' as the one separator, and a path starting with it as absolute.
 */
#include "path_names.h"

namespace zorrt_tool::platform {

std::size_t lastSeparator(const std::string& path) { return path.rfind('/'); }

bool isAbsolutePath(const std::string& path) { return path.rfind('/', 0) == 0; }

}  // namespace zorrt_tool::platform
