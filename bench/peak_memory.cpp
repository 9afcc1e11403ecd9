#include "peak_memory.h"

#include <malloc.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zorbench {
namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::optional<std::uint64_t> statusBytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, name.size() + 1, name + ":") != 0)
            continue;
        std::istringstream fields(line.substr(name.size() + 1));
        std::uint64_t kib = 0;
        if (fields >> kib)
            return kib * 1024;
    }
    return std::nullopt;
}

bool resetPeak()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.close();
    return static_cast<bool>(clearRefs);
}

}  // namespace

std::optional<std::uint64_t> peakGrowth(const std::function<void()>& call)
{
    // Free memory the allocator keeps goes back first, so that reusing it counts too.
    ::malloc_trim(0);
    if (!resetPeak())
        return std::nullopt;
    // The reset mark itself is the reference: VmRSS is summed lazily per thread and may lag.
    const std::optional<std::uint64_t> before = statusBytes("VmHWM");
    call();
    const std::optional<std::uint64_t> peak = statusBytes("VmHWM");
    if (!before || !peak)
        return std::nullopt;
    return *peak > *before ? *peak - *before : 0;
}

}  // namespace zorbench
