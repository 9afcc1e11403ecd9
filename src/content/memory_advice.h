// Advice on how to back a large buffer: the readers' one call to the system, and the library's
// for the copy it hands out. The POSIX and Windows twins implement it, so that content needs
// nothing of the operations' platform file.
#ifndef ZORRT_CONTENT_MEMORY_ADVICE_H
#define ZORRT_CONTENT_MEMORY_ADVICE_H

#include <cstdint>

namespace zorrt {
namespace content {

// Asks for huge pages on the 2 MiB-aligned interior of a buffer of 4 MiB or more, before its
// first touch: on the machines measured, faulting fresh memory in page by page costs several
// times the read that fills it. Only advice; nothing on Windows.
void adviseLargeBuffer(void* data, std::uint64_t size) noexcept;

}  // namespace content
}  // namespace zorrt

#endif  // ZORRT_CONTENT_MEMORY_ADVICE_H
