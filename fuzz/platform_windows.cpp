/*
 * Paths go through an exact ANSI conversion whose failure ends the run; file modes are left alone.
 */
#include "platform.h"

#include "check.h"

#include <wide_names_windows.h>

namespace zorfuzz {

std::string libraryName(const std::filesystem::path& path)
{
    std::string narrow;
    require(zorcommon::toAnsiExactly(path.native(), narrow),
            "the ANSI code page cannot spell a path");
    return narrow;
}

bool restrictNewModes() { return false; }

}  // namespace zorfuzz
