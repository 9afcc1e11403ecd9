#include "block_finder.h"

#include "deflate_bits.h"
#include "deflate_header.h"

namespace zorarchiver {
namespace {

// The three header bits of a non-final dynamic block, then at most 286 and 30 symbols.
bool mayStartDynamic(std::uint64_t bits)
{
    return (bits & 7) == 4 && ((bits >> 3) & 31) <= 29 && ((bits >> 8) & 31) <= 29;
}

bool dynamicStart(const unsigned char* data, std::size_t size, std::uint64_t bit)
{
    DeflateBits bits(data, size, bit + 3);
    BlockCodeLengths lengths;
    return readDynamicLengths(bits, lengths) && !bits.overran();
}

// A non-final stored block with zero padding whose length bytes begin at byte at.
bool storedStart(const unsigned char* data, std::size_t size, std::size_t at)
{
    if (at == 0 || at + 4 > size || (data[at - 1] & 0xe0) != 0)
        return false;
    const unsigned length = data[at] | unsigned(data[at + 1]) << 8;
    const unsigned complement = data[at + 2] | unsigned(data[at + 3]) << 8;
    return length == (~complement & 0xffff);
}

}  // namespace

std::uint64_t findBlockStart(const unsigned char* data, std::size_t size, std::uint64_t fromBit,
                             std::uint64_t toBit)
{
    DeflateBits bits(data, size, fromBit);
    for (std::uint64_t bit = fromBit; bit < toBit; ++bit) {
        if (bit % 8 == 5 && storedStart(data, size, static_cast<std::size_t>(bit / 8 + 1)))
            return bit;
        bits.refill();
        if (mayStartDynamic(bits.bits()) && dynamicStart(data, size, bit))
            return bit;
        bits.skip(1);
    }
    return toBit;
}

}  // namespace zorarchiver
