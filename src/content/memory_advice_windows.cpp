#include "content/memory_advice.h"

namespace zorrt {
namespace content {

// Heap memory gets no transparent huge pages on Windows; large pages need a privilege and an
// allocation of their own, which a byte array's storage is not.
void adviseLargeBuffer(void*, std::uint64_t) noexcept {}

}  // namespace content
}  // namespace zorrt
