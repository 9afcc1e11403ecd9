// Peak resident memory that one call adds, from the kernel's high-water mark.
#ifndef ZORRT_BENCH_PEAK_MEMORY_H
#define ZORRT_BENCH_PEAK_MEMORY_H

#include <cstdint>
#include <functional>
#include <optional>

namespace zorbench {

// Resets VmHWM to the current VmRSS (by writing 5 to /proc/self/clear_refs), runs call, and
// gives how far VmHWM rose, in bytes. Nothing when the kernel offers no reset.
// Only pages really touched count; free memory the allocator holds is returned to the system
// first (malloc_trim), so that reusing it counts as well.
std::optional<std::uint64_t> peakGrowth(const std::function<void()>& call);

}  // namespace zorbench

#endif  // ZORRT_BENCH_PEAK_MEMORY_H
