// Deterministic test data and a checksum to confirm what came back.
#ifndef ZORRT_BENCH_TEXT_H
#define ZORRT_BENCH_TEXT_H

#include <cstddef>
#include <cstdint>

namespace zorbench {

// Fills size bytes with pseudo-random text: words drawn from a large fixed vocabulary, so
// deflate finds letter statistics and some matches but nothing trivial to squeeze.
void fillText(unsigned char* out, std::size_t size, std::uint64_t seed);

// A fast non-cryptographic checksum of size bytes.
std::uint64_t checksum(const unsigned char* data, std::size_t size);

}  // namespace zorbench

#endif  // ZORRT_BENCH_TEXT_H
