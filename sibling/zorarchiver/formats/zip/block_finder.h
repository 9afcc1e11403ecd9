// Where a deflate block may start, found by trial from a bit onwards: a non-final dynamic block
// whose header makes two complete codes, or a stored block whose length matches its complement
// (found at its canonical start, see canonicalBlockStart). Fixed blocks are not looked for: three
// bits say too little. A candidate is only a guess until its blocks decode.
#ifndef ZORARCHIVER_BLOCK_FINDER_H
#define ZORARCHIVER_BLOCK_FINDER_H

#include <cstddef>
#include <cstdint>

namespace zorarchiver {

// The first candidate at or past fromBit and before toBit, or toBit when there is none. data
// holds size bytes; bits are counted from its start.
std::uint64_t findBlockStart(const unsigned char* data, std::size_t size, std::uint64_t fromBit,
                             std::uint64_t toBit);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_BLOCK_FINDER_H
