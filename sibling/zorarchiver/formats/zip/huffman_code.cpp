/*
 * Turns code lengths into a lookup table for decoding. build first has completeCode confirm that
 * the lengths use up every bit pattern, then numbers the codes and enters each one, bit-reversed,
 * in a primary table or, when it is longer than primaryBits, in a second table linked from there.
 */
#include "huffman_code.h"

#include <algorithm>

namespace zorarchiver {
namespace {

const unsigned kMaxLength = 15;

// Deflate sends a code's highest bit first, while the table is indexed with the first bit lowest:
// 110 becomes 011.
std::uint32_t reversed(std::uint32_t code, unsigned length)
{
    std::uint32_t result = 0;
    for (unsigned i = 0; i < length; ++i, code >>= 1)
        result = result << 1 | (code & 1);
    return result;
}

}  // namespace

bool completeCode(const std::uint8_t* lengths, unsigned count)
{
    unsigned perLength[kMaxLength + 1] = {};
    for (unsigned i = 0; i < count; ++i)
        ++perLength[lengths[i]];
    // left counts the patterns still free at each length. Lengths 1, 2, 2 go 1, 1, 0 and are
    // complete; a lone length 1 never gets to 0. Lengths must not exceed 15, as they index
    // perLength.
    std::int32_t left = 1;
    for (unsigned length = 1; length <= kMaxLength; ++length) {
        left = left * 2 - static_cast<std::int32_t>(perLength[length]);
        if (left < 0)
            return false;
    }
    return left == 0;
}

bool HuffmanCode::build(const std::uint8_t* lengths, unsigned count, unsigned primaryBits)
{
    table_.clear();
    if (!completeCode(lengths, count))
        return false;
    unsigned perLength[kMaxLength + 1] = {};
    unsigned longest = 0;
    for (unsigned i = 0; i < count; ++i) {
        ++perLength[lengths[i]];
        longest = std::max<unsigned>(longest, lengths[i]);
    }
    std::uint32_t nextCode[kMaxLength + 2] = {};
    perLength[0] = 0;
    for (unsigned length = 1; length <= kMaxLength; ++length)
        nextCode[length + 1] = (nextCode[length] + perLength[length]) << 1;

    primaryBits_ = std::min(primaryBits, longest);
    primaryMask_ = (1u << primaryBits_) - 1;
    const unsigned linkBits = longest - primaryBits_;
    table_.assign(std::size_t(1) << primaryBits_, 0);
    for (unsigned symbol = 0; symbol < count; ++symbol) {
        const unsigned length = lengths[symbol];
        if (length == 0)
            continue;
        const std::uint32_t code = reversed(nextCode[length]++, length);
        const std::uint32_t entry = symbol | length << 16;
        if (length <= primaryBits_) {
            // The bits above a short code belong to whatever follows, so each of their values gets
            // the entry: with 3 primary bits, the reversed code 01 fills 001 and 101.
            for (std::uint32_t at = code; at <= primaryMask_; at += 1u << length)
                table_[at] = entry;
            continue;
        }
        const std::uint32_t prefix = code & primaryMask_;
        if ((table_[prefix] & kLink) == 0) {
            // A link holds the second table's start, which is the table's size before it grows.
            // All second tables have room for the longest code.
            table_[prefix] = kLink | linkBits << 16 | static_cast<std::uint32_t>(table_.size());
            table_.resize(table_.size() + (std::size_t(1) << linkBits), 0);
        }
        const std::uint32_t base = table_[prefix] & 0xffff;
        for (std::uint32_t at = code >> primaryBits_; at < (1u << linkBits);
             at += 1u << (length - primaryBits_))
            table_[base + at] = entry;
    }
    return true;
}

}  // namespace zorarchiver
