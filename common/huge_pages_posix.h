// Transparent huge pages for large buffers, for the POSIX platform files of the libraries that
// fill such buffers: most of the time of a large read goes into faulting fresh pages in.
#ifndef ZOR_COMMON_HUGE_PAGES_POSIX_H
#define ZOR_COMMON_HUGE_PAGES_POSIX_H

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace zorcommon {

// Asks for huge pages on the 2 MiB-aligned interior of a buffer of 4 MiB or more. Call it before
// the buffer is first touched; a refusal changes nothing but the speed.
inline void adviseHugePages(void* data, std::uint64_t size) noexcept
{
#ifdef MADV_HUGEPAGE
    const std::uintptr_t kLarge = std::uintptr_t(4) << 20;
    const std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    if (data == nullptr || size < kLarge)
        return;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + static_cast<std::uintptr_t>(size)) & ~(kHugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace zorcommon

#endif  // ZOR_COMMON_HUGE_PAGES_POSIX_H
