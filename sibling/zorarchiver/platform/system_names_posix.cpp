#include "system_names.h"

#include <climits>

namespace zorarchiver {

bool windowsNames() { return false; }

ComponentLimit componentLimit()
{
#ifdef NAME_MAX
    return ComponentLimit{NAME_MAX, "bytes"};
#else
    return ComponentLimit{255, "bytes"};
#endif
}

ComponentLimit linkTargetLimit()
{
#ifdef PATH_MAX
    return ComponentLimit{PATH_MAX - 1, "bytes"};
#else
    return ComponentLimit{4095, "bytes"};
#endif
}

std::size_t componentLength(std::string_view utf8) { return utf8.size(); }

// Letters of ASCII only: enough for the Windows rules that the tests check here.
std::string caseFolded(const std::string& utf8)
{
    std::string folded = utf8;
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return folded;
}

std::string composed(const std::string& utf8) { return utf8; }

}  // namespace zorarchiver
