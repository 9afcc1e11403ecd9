/*
 * Treats a path as plain bytes in which '/' alone separates, so "a/b/" has an empty last
 * component.
 */
#include "caller_paths.h"

namespace zorarchiver {

std::string givenPathText(std::string_view path) { return std::string(path); }

bool isPathSeparator(char c) { return c == '/'; }

std::string lastComponent(const std::string& path)
{
    const std::string::size_type at = path.find_last_of('/');
    return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace zorarchiver
