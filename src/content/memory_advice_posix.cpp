/*
 * Passes the buffer's address and size unchanged to zorcommon's huge-page advice.
 */
#include "content/memory_advice.h"

#include <huge_pages_posix.h>

namespace zorrt {
namespace content {

void adviseLargeBuffer(void* data, std::uint64_t size) noexcept
{
    zorcommon::adviseHugePages(data, size);
}

}  // namespace content
}  // namespace zorrt
