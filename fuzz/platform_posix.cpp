/*
 * Paths pass through as their native bytes; the umask is process-wide.
 */
#include "platform.h"

#include <sys/stat.h>

namespace zorfuzz {

std::string libraryName(const std::filesystem::path& path) { return path.string(); }

bool restrictNewModes()
{
    ::umask(022);
    return true;
}

}  // namespace zorfuzz
