/*
 * Decodes deflate blocks one after another from a given bit, noting at each block boundary how
 * much output is complete, so that any stop can fall back to the last boundary. Output goes to
 * 16-bit symbols while the window before the stretch is unknown, and to bytes once it is known or
 * no longer matters. The same templates decode into either buffer, and history lies at the front
 * of each so that matches reach it by plain indexing. The change of buffer happens only between
 * blocks.
 */
#include "deflate_stretch.h"

#include "deflate_bits.h"
#include "deflate_header.h"
#include "huffman_code.h"

#include <algorithm>
#include <cstring>

namespace zorarchiver {
namespace {

// A length is the base plus the value of the extra bits, both indexed by symbol - 257: symbol 265
// has index 8, base 11 and one extra bit, so it means 11 or 12.
const unsigned kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const unsigned char kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by the distance symbol itself. The last, 29, reaches 24577 + 8191 = 32768, just the
// window's size.
const unsigned kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const unsigned char kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const unsigned kLongestMatch = 258;
// Room kept free past the output: one match, what its copy may write past it, and the literals
// decoded before the room is checked again.
const std::size_t kRoom = kLongestMatch + 16;
// The most output made between two checks, give or take one pass of the loop, so that running past
// the input is noticed soon.
const std::size_t kCheckEvery = 32 << 10;
const unsigned kEndOfBlock = 256;
// Code 284 with all its extra bits set also says 258; decoders differ on it, so it is refused.
const unsigned kAmbiguousLength = 257 + 27;

// The codes of block type 1. All 288 and 32 symbols get a length, since build takes only complete
// codes; symbols 286, 287, 30 and 31 have no meaning and are refused in decodeBody.
struct FixedCodes {
    HuffmanCode literals;
    HuffmanCode distances;
    FixedCodes()
    {
        std::uint8_t lengths[288];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        literals.build(lengths, 288, 10);
        std::memset(lengths, 5, 32);
        distances.build(lengths, 32, 10);
    }
};

// Built at the first use, which C++ makes safe between threads, and only read afterwards, so all
// stretches share it.
const FixedCodes& fixedCodes()
{
    static const FixedCodes codes;
    return codes;
}

enum class BodyEnd { Done, Damaged, Full, Overran };

bool isStandIn(unsigned char) { return false; }
bool isStandIn(std::uint16_t symbol) { return symbol >= 256; }

// A match's copy, which may write up to 8 symbols past its end (the room kept free).
template <typename T>
void copyMatch(T* to, std::size_t distance, unsigned length)
{
    const T* from = to - distance;
    if (distance * sizeof(T) >= 8) {
        // Each 8-byte piece reads only what was written before it.
        for (unsigned i = 0; i < length * sizeof(T); i += 8)
            std::memcpy(reinterpret_cast<char*>(to) + i, reinterpret_cast<const char*>(from) + i,
                        8);
    } else {
        // The source overlaps what is being written, so each symbol must be in place before it is
        // read: distance 1 and length 5 repeat one symbol five times.
        for (unsigned i = 0; i < length; ++i)
            to[i] = from[i];
    }
}

// The symbols of one block into out; lastMarkerEnd follows the marked symbols' stand-ins. The
// bounds (output room, cap, input) are checked every so often, not at every symbol: reading past
// the input gives zeros, which the checks and the block's end catch.
template <typename T>
BodyEnd decodeBody(DeflateBits& bits, const HuffmanCode& literals, const HuffmanCode& distances,
                   GrowingBuffer<T>& out, std::size_t limit, std::size_t& lastMarkerEnd)
{
    const std::uint64_t inputBits = std::uint64_t(bits.size()) * 8;
    std::size_t size = out.size();
    std::size_t checkAt = size;
    T* o = out.data();
    for (;;) {
        if (size >= checkAt) {
            // The buffer must know its size before reserve, which carries over only size() symbols
            // when it moves them. The pointer o is stale after that and is fetched again below.
            out.resize(size);
            if (size >= limit)
                return BodyEnd::Full;
            if (bits.position() > inputBits)
                return BodyEnd::Overran;
            if (size + kRoom > out.capacity())
                out.reserve(std::max(size * 2, size + kRoom));
            o = out.data();
            // A pass starts with at least kRoom free. It writes at most two literals, a match of
            // 258 and 7 bytes of overshoot, 267 in all, which fits in the 274 of kRoom.
            checkAt = std::min(std::min(limit, out.capacity() - kRoom), size + kCheckEvery);
        }
        bits.refill();
        HuffmanCode::Symbol symbol = literals.decode(bits.bits());
        if (symbol.value < 256) {
            // A refill holds 56 bits: room for three literals of 15.
            bits.skip(symbol.length);
            o[size++] = static_cast<T>(symbol.value);
            symbol = literals.decode(bits.bits());
            if (symbol.value < 256) {
                bits.skip(symbol.length);
                o[size++] = static_cast<T>(symbol.value);
                symbol = literals.decode(bits.bits());
                if (symbol.value < 256) {
                    bits.skip(symbol.length);
                    o[size++] = static_cast<T>(symbol.value);
                    continue;
                }
            }
            // Two literals may have used 30 bits, while a match can need 15 + 5 + 15 + 13 = 48.
            // The symbol in hand is not skipped yet, and refilling does not consume it, so the
            // skip below still drops the right bits.
            bits.refill();
        }
        bits.skip(symbol.length);
        if (symbol.value == kEndOfBlock)
            break;
        const unsigned code = symbol.value - 257;
        // Only the fixed code can give 286 or 287, which stand for no length.
        if (code >= 29) {
            out.resize(size);
            return BodyEnd::Damaged;
        }
        const unsigned extra = bits.take(kLengthExtra[code]);
        if (symbol.value == kAmbiguousLength && extra == 31) {
            out.resize(size);
            return BodyEnd::Damaged;
        }
        const unsigned length = kLengthBase[code] + extra;
        const HuffmanCode::Symbol far = distances.decode(bits.bits());
        bits.skip(far.length);
        if (far.value >= 30) {
            out.resize(size);
            return BodyEnd::Damaged;
        }
        const std::size_t distance =
            kDistanceBase[far.value] + bits.take(kDistanceExtra[far.value]);
        // size counts the history too, so a match may reach into the window but not before it.
        // With an unknown window there are always 32768 symbols of history and this cannot happen.
        if (distance > size) {
            out.resize(size);
            return BodyEnd::Damaged;
        }
        copyMatch(o + size, distance, length);
        if (sizeof(T) > 1)
            for (unsigned i = length; i-- > 0;)
                if (isStandIn(o[size + i])) {
                    lastMarkerEnd = size + i + 1;
                    break;
                }
        size += length;
    }
    out.resize(size);
    return BodyEnd::Done;
}

// A stored block's bytes, after its header bits.
template <typename T>
BodyEnd copyStored(DeflateBits& bits, GrowingBuffer<T>& out, std::size_t limit)
{
    bits.alignToByte();
    bits.refill();
    const unsigned length = bits.take(16);
    const unsigned complement = bits.take(16);
    // The length is stored twice, the second time inverted: 5 must be followed by 0xfffa. This is
    // also what exposes a wrong block start.
    if (length != (~complement & 0xffff))
        return BodyEnd::Damaged;
    const std::uint64_t at = bits.position() / 8;
    if (at + length > bits.size())
        return BodyEnd::Overran;
    // Input and cap are checked for the whole block before anything is written, so a refused block
    // leaves out untouched.
    if (out.size() + length > limit)
        return BodyEnd::Full;
    const std::size_t size = out.size();
    out.resize(size + length);
    const unsigned char* from = bits.data() + at;
    for (unsigned i = 0; i < length; ++i)
        out.data()[size + i] = from[i];
    bits.seek((at + length) * 8);
    return BodyEnd::Done;
}

// Runs one stretch. It keeps references to the request and the result, so both must outlive it.
class StretchDecoder {
public:
    StretchDecoder(const StretchRequest& request, Stretch& result)
        : request_(request), result_(result), bits_(request.data, request.size, request.startBit)
    {
    }

    void run()
    {
        start();
        std::uint64_t boundary = request_.startBit;
        for (;;) {
            result_.endBit = boundary;
            if (request_.cancelled != nullptr &&
                request_.cancelled->load(std::memory_order_relaxed))
                return stop(Stretch::End::Cancelled);
            // At least one block is decoded before stopBit counts, so a stretch that starts at or
            // past stopBit still moves forward.
            if (result_.blocks != 0 && boundary >= request_.stopBit) {
                result_.endBit = canonicalBlockStart(request_.data, request_.size, boundary);
                return stop(Stretch::End::Boundary);
            }
            const BodyEnd end = decodeBlock();
            // Past the input the bits read as zeros, so a block can seem to end well; it counts
            // only if its bits were really there.
            if (end == BodyEnd::Done && bits_.overran())
                return stop(Stretch::End::OutOfInput);
            if (end != BodyEnd::Done)
                return stop(end == BodyEnd::Full      ? Stretch::End::OverCap
                            : end == BodyEnd::Overran ? Stretch::End::OutOfInput
                                                      : Stretch::End::Damaged);
            // boundary has not moved, so endBit is the first header bit of the final block and
            // that block can be read again from there.
            if (final_)
                return stop(Stretch::End::FinalBlock);
            ++result_.blocks;
            boundary = bits_.position();
            // From here on the block counts as output, and stop cuts back to these sizes.
            keptMarked_ = result_.marked.size();
            keptPlain_ = result_.plain.size();
            if (marking_)
                switchWhenClean();
        }
    }

private:
    void start()
    {
        result_.blocks = 0;
        result_.marked.clear();
        result_.plain.clear();
        result_.plainHistory = 0;
        marking_ = !request_.windowKnown;
        if (marking_) {
            result_.marked.resize(kDeflateWindow);
            for (std::size_t i = 0; i < kDeflateWindow; ++i)
                result_.marked.data()[i] = static_cast<std::uint16_t>(256 + i);
            lastMarkerEnd_ = kDeflateWindow;
        } else {
            result_.plain.resize(request_.windowSize);
            if (request_.windowSize != 0)  // the stream's start has none
                std::memcpy(result_.plain.data(), request_.window, request_.windowSize);
            result_.plainHistory = request_.windowSize;
        }
        // Should the first block fail, stop leaves just the history.
        keptMarked_ = result_.marked.size();
        keptPlain_ = result_.plain.size();
    }

    // The output of a block not decoded whole is dropped.
    void stop(Stretch::End end)
    {
        result_.end = end;
        result_.marked.resize(keptMarked_);
        result_.plain.resize(keptPlain_);
    }

    std::size_t made() const { return result_.markedSize() + result_.plainSize(); }

    // Once the last window's worth holds no stand-in, the rest is plain bytes.
    void switchWhenClean()
    {
        const std::size_t size = result_.marked.size();
        if (size - lastMarkerEnd_ < kDeflateWindow)
            return;
        marking_ = false;
        result_.plain.resize(kDeflateWindow);
        const std::uint16_t* from = result_.marked.data() + size - kDeflateWindow;
        for (std::size_t i = 0; i < kDeflateWindow; ++i)
            result_.plain.data()[i] = static_cast<unsigned char>(from[i]);
        // The copied window is already output in marked; counting it as history keeps made from
        // adding it twice.
        result_.plainHistory = kDeflateWindow;
        keptPlain_ = result_.plain.size();
    }

    BodyEnd decodeBlock()
    {
        bits_.refill();
        final_ = bits_.take(1) != 0;
        const unsigned type = bits_.take(2);
        // Done here means only that the header was read: run sees final_ and stops without
        // counting the block.
        if (final_)
            return BodyEnd::Done;  // left to the sequential decoder, which knows how a stream ends
        if (type == 0)
            return marking_ ? copyStored(bits_, result_.marked, limit(result_.marked))
                            : copyStored(bits_, result_.plain, limit(result_.plain));
        if (type == 1)
            return body(fixedCodes().literals, fixedCodes().distances);
        if (type == 3)
            return BodyEnd::Damaged;
        BlockCodeLengths lengths;
        // Both tables are rebuilt for each dynamic block. The distance lengths start right after
        // the literals actually sent, not at a fixed place.
        if (!readDynamicLengths(bits_, lengths) ||
            !literals_.build(lengths.lengths, lengths.literals, 10) ||
            !distances_.build(lengths.lengths + lengths.literals, lengths.distances, 8))
            return BodyEnd::Damaged;
        return body(literals_, distances_);
    }

    BodyEnd body(const HuffmanCode& literals, const HuffmanCode& distances)
    {
        return marking_ ? decodeBody(bits_, literals, distances, result_.marked,
                                     limit(result_.marked), lastMarkerEnd_)
                        : decodeBody(bits_, literals, distances, result_.plain,
                                     limit(result_.plain), lastMarkerEnd_);
    }

    // The buffer's size at which the stretch has made its cap.
    template <typename T>
    std::size_t limit(const GrowingBuffer<T>& buffer) const
    {
        // The cap counts output, the buffer's size also history: with a cap of 100000 and 40000
        // made, marked holds 72768 symbols and its limit is 132768. At the cap the room is 0, not
        // a wrapped difference.
        const std::size_t made = this->made();
        const std::size_t room = request_.outputCap > made ? request_.outputCap - made : 0;
        return buffer.size() + room;
    }

    const StretchRequest& request_;
    Stretch& result_;
    DeflateBits bits_;
    HuffmanCode literals_;
    HuffmanCode distances_;
    bool marking_ = false;
    bool final_ = false;
    std::size_t lastMarkerEnd_ = 0;
    std::size_t keptMarked_ = 0;
    std::size_t keptPlain_ = 0;
};

}  // namespace

void decodeStretch(const StretchRequest& request, Stretch& result)
{
    StretchDecoder(request, result).run();
}

std::uint64_t canonicalBlockStart(const unsigned char* data, std::size_t size, std::uint64_t bit)
{
    // The first byte boundary after the three header bits, where a stored block's length would
    // lie. From bit 10 the header ends at 13, so the length is at byte 2; if bits 10 to 15 are all
    // zero, the result is 13.
    const std::uint64_t lengthAt = (bit + 3 + 7) / 8;
    if (lengthAt >= size)
        return bit;
    // A set bit means another block type, a final block or padding that is not zero, and the start
    // stays as it is.
    for (std::uint64_t at = bit; at < lengthAt * 8; ++at)
        if ((data[at / 8] >> (at % 8)) & 1)
            return bit;
    return lengthAt * 8 - 3;
}

}  // namespace zorarchiver
