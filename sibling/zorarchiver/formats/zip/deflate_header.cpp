/*
 * Reads a dynamic block's header in two stages: the 3-bit lengths of a small code come first, and
 * that code then decodes the lengths of the two real codes into one array. Counts, repeats and
 * completeness are checked on the way, and a breach returns false with codes partly filled.
 */
#include "deflate_header.h"

#include "huffman_code.h"

#include <cstring>

namespace zorarchiver {
namespace {

const unsigned char kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
const unsigned kEndOfBlock = 256;

}  // namespace

bool readDynamicLengths(DeflateBits& bits, BlockCodeLengths& codes)
{
    bits.refill();
    codes.literals = bits.take(5) + 257;
    codes.distances = bits.take(5) + 1;
    const unsigned lengthCodes = bits.take(4) + 4;
    if (codes.literals > 286 || codes.distances > 30)
        return false;
    std::uint8_t codeLengths[19] = {};
    for (unsigned i = 0; i < lengthCodes; ++i) {
        bits.refill();
        codeLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(bits.take(3));
    }
    HuffmanCode lengthCode;
    if (!lengthCode.build(codeLengths, 19, 7))
        return false;
    const unsigned total = codes.literals + codes.distances;
    unsigned made = 0;
    while (made < total) {
        bits.refill();
        const HuffmanCode::Symbol symbol = lengthCode.decode(bits.bits());
        bits.skip(symbol.length);
        if (symbol.value < 16) {
            codes.lengths[made++] = static_cast<std::uint8_t>(symbol.value);
            continue;
        }
        unsigned repeat;
        std::uint8_t value = 0;
        if (symbol.value == 16) {
            if (made == 0)
                return false;
            value = codes.lengths[made - 1];
            repeat = 3 + bits.take(2);
        } else if (symbol.value == 17) {
            repeat = 3 + bits.take(3);
        } else {
            repeat = 11 + bits.take(7);
        }
        // The two codes' lengths form one run, so a repeat may cross from the first into the
        // second but not pass their sum: with 258 in total and 250 made, a repeat of 11 is
        // refused. This keeps memset inside the array.
        if (repeat > total - made)
            return false;
        std::memset(codes.lengths + made, value, repeat);
        made += repeat;
    }
    // literals is at least 257, so entry 256 has been written. A lone distance code of length 1 is
    // incomplete and refused.
    return codes.lengths[kEndOfBlock] != 0 && completeCode(codes.lengths, codes.literals) &&
           completeCode(codes.lengths + codes.literals, codes.distances);
}

}  // namespace zorarchiver
