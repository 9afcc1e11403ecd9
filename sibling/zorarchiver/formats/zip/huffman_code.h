// A deflate prefix code as a lookup table: one primary table indexed by the next bits, and for
// the longer codes small second-level tables. Only complete codes are taken: the speculative
// decoder refuses whatever the sequential one might read differently.
#ifndef ZORARCHIVER_HUFFMAN_CODE_H
#define ZORARCHIVER_HUFFMAN_CODE_H

#include <cstdint>
#include <vector>

namespace zorarchiver {

// Whether lengths (0 for an unused symbol, at most 15) make a complete prefix code.
bool completeCode(const std::uint8_t* lengths, unsigned count);

class HuffmanCode {
public:
    // False, with the table left unusable, for lengths that are not a complete code.
    bool build(const std::uint8_t* lengths, unsigned count, unsigned primaryBits);

    struct Symbol {
        unsigned value;
        unsigned length;  // bits to consume
    };
    // bits: at least the longest code's bits, next bit lowest.
    Symbol decode(std::uint64_t bits) const
    {
        std::uint32_t entry = table_[bits & primaryMask_];
        if (entry & kLink)
            entry = table_[(entry & 0xffff) +
                           ((bits >> primaryBits_) & ((1u << ((entry >> 16) & 0xff)) - 1))];
        return Symbol{entry & 0xffff, (entry >> 16) & 0xff};
    }

private:
    static const std::uint32_t kLink = 1u << 24;

    std::vector<std::uint32_t> table_;
    unsigned primaryBits_ = 0;
    std::uint32_t primaryMask_ = 0;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_HUFFMAN_CODE_H
