/*
 * Answers from two kernel text files: the system-wide huge page setting, and the flags of the one
 * mapping that holds an address.
 */
#include "test_platform.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace zorrtcrypto_test {
namespace {

// The VmFlags of the mapping that holds address, from /proc/self/smaps; empty when none does.
std::string mappingFlags(const void* address)
{
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long begin = 0;
        unsigned long end = 0;
        char dash = 0;
        std::istringstream range(line);
        // A mapping's first line, such as "7f00-7f80 r-xp 0 08:01", has a space before any colon;
        // a field line such as "Size: 4 kB" has the colon first.
        if (range >> std::hex >> begin >> dash >> end && dash == '-' &&
            line.find(':') > line.find(' ')) {
            inside = begin <= at && at < end;
            continue;
        }
        // The added space lets a search for " hg " match a flag that ends the line.
        if (inside && line.compare(0, 8, "VmFlags:") == 0)
            return line.substr(8) + " ";
    }
    return std::string();
}

}  // namespace

bool hugePagesOnRequest()
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(mode, text);
    return text.find("[madvise]") != std::string::npos ||
           text.find("[always]") != std::string::npos;
}

bool advisedForHugePages(const void* address)
{
    return mappingFlags(address).find(" hg ") != std::string::npos;
}

}  // namespace zorrtcrypto_test
