// The header of a dynamic deflate block: the code lengths of its two codes, read strictly
// (complete codes, an end-of-block code, no repeat before a first length) so that the block
// finder and the stretch decoder refuse alike whatever a sequential decoder might read another
// way.
#ifndef ZORARCHIVER_DEFLATE_HEADER_H
#define ZORARCHIVER_DEFLATE_HEADER_H

#include "deflate_bits.h"

#include <cstdint>

namespace zorarchiver {

struct BlockCodeLengths {
    std::uint8_t lengths[286 + 30];  // the literal/length code's, then the distance code's
    unsigned literals = 0;
    unsigned distances = 0;
};

// Reads the lengths that follow a dynamic block's three header bits; false where they do not
// make two complete codes with an end-of-block code.
bool readDynamicLengths(DeflateBits& bits, BlockCodeLengths& codes);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_DEFLATE_HEADER_H
