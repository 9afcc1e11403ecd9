// Deflate64 (method 9): deflate with a 64 KiB window, length code 285 taking 16 extra bits
// from a base of 3, and distance codes 30 and 31 (14 extra bits each). No library decodes it,
// so this is our own decoder, small and strict: every code set must be complete or a single
// code, and any symbol, length or distance outside the format is damage.
//
// Input comes piece by piece. Each step (a block header, a code table, one symbol with its
// extra bits) either completes or is undone: the bytes it pulled are kept and replayed once
// more input comes, so the decoder never holds more than one step's bytes and every byte it is
// given counts as used. Bits are pulled one byte at a time, only when needed, so at the end of
// the stream no whole byte is left unread in the bit buffer.
#include "decoder.h"

#include <cstdint>
#include <vector>

namespace zorarchiver {
namespace {

const unsigned kWindowSize = 1u << 16;
const int kMaxBits = 15;
const int kLiteralCodes = 288;
const int kLengthCodes = 286;  // 257 to 285 are used; 286 and 287 never
const int kDistanceCodes = 32;

const std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                       67, 83, 99, 115, 131, 163, 195, 227, 3};
const std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
const std::uint32_t kDistanceBase[32] = {1,    2,    3,    4,     5,     7,     9,     13,
                                         17,   25,   33,   49,    65,    97,    129,   193,
                                         257,  385,  513,  769,   1025,  1537,  2049,  3073,
                                         4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
const std::uint8_t kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                         7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which the code lengths of the code-length code are stored.
const std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
    std::uint16_t count[kMaxBits + 1] = {};
    std::uint16_t symbol[kLiteralCodes] = {};
};

// Builds h from lengths; false when the lengths over-subscribe the code, or leave it
// incomplete with more than the one code a stream of a single symbol needs.
bool buildHuffman(Huffman& h, const std::uint8_t* lengths, int n)
{
    for (int len = 0; len <= kMaxBits; ++len)
        h.count[len] = 0;
    for (int s = 0; s < n; ++s)
        ++h.count[lengths[s]];
    if (h.count[0] == n)  // no codes: only a stream that never uses it is valid
        return true;
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
        left = (left << 1) - h.count[len];
        if (left < 0)
            return false;
    }
    std::uint16_t offsets[kMaxBits + 1];
    offsets[1] = 0;
    for (int len = 1; len < kMaxBits; ++len)
        offsets[len + 1] = static_cast<std::uint16_t>(offsets[len] + h.count[len]);
    for (int s = 0; s < n; ++s)
        if (lengths[s] != 0)
            h.symbol[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
    return left == 0 || n - h.count[0] == 1;
}

class Deflate64Decoder final : public Decoder {
public:
    void reset(const StreamFacts&) override
    {
        state_ = State::BlockHeader;
        last_ = false;
        bitBuffer_ = 0;
        bitCount_ = 0;
        replay_.clear();
        replayAt_ = 0;
        pulled_.clear();
        storedLeft_ = 0;
        copyLeft_ = 0;
        copyDistance_ = 0;
        produced_ = 0;
        error_ = "";
    }

    Result decode(const unsigned char* in, std::size_t inSize, std::size_t& inUsed,
                  unsigned char* out, std::size_t outSize, std::size_t& outMade) override
    {
        in_ = in;
        inSize_ = inSize;
        inAt_ = 0;
        out_ = out;
        outSize_ = outSize;
        outAt_ = 0;
        const Result result = run();
        inUsed = inAt_;
        outMade = outAt_;
        return result;
    }

    const char* errorText() const override { return error_; }

private:
    enum class State { BlockHeader, Stored, Codes, Done };
    enum class Step { Done, NeedInput, Damaged };

    Result run()
    {
        while (state_ != State::Done) {
            if (outAt_ == outSize_ && (state_ == State::Codes || state_ == State::Stored))
                return Result::Progress;
            const Checkpoint checkpoint = mark();
            const Step step = state_ == State::BlockHeader ? blockHeader()
                              : state_ == State::Stored    ? storedByte()
                                                           : codes();
            if (step == Step::Damaged)
                return Result::Damaged;
            if (step == Step::NeedInput) {
                undo(checkpoint);
                return Result::Progress;
            }
            commit();
        }
        return Result::StreamEnd;
    }

    // ---- bits, pulled lazily from the replayed bytes, then the input

    struct Checkpoint {
        std::uint32_t bitBuffer;
        int bitCount;
    };

    Checkpoint mark() const { return Checkpoint{bitBuffer_, bitCount_}; }

    // The step failed for want of input: everything it pulled is read again next time.
    void undo(const Checkpoint& checkpoint)
    {
        bitBuffer_ = checkpoint.bitBuffer;
        bitCount_ = checkpoint.bitCount;
        replay_.swap(pulled_);
        replayAt_ = 0;
        pulled_.clear();
    }

    void commit()
    {
        pulled_.clear();
        if (replayAt_ == replay_.size()) {
            replay_.clear();
            replayAt_ = 0;
        }
    }

    bool pullByte(std::uint32_t& byte)
    {
        if (replayAt_ < replay_.size())
            byte = replay_[replayAt_++];
        else if (inAt_ < inSize_)
            byte = in_[inAt_++];
        else
            return false;
        pulled_.push_back(static_cast<unsigned char>(byte));
        return true;
    }

    bool bits(int need, std::uint32_t& value)
    {
        while (bitCount_ < need) {
            std::uint32_t byte = 0;
            if (!pullByte(byte))
                return false;
            bitBuffer_ |= byte << bitCount_;
            bitCount_ += 8;
        }
        value = bitBuffer_ & ((std::uint32_t(1) << need) - 1);
        bitBuffer_ >>= need;
        bitCount_ -= need;
        return true;
    }

    // One symbol of h, a bit at a time (the codes are stored from their first bit).
    Step decodeSymbol(const Huffman& h, int& symbol)
    {
        int code = 0;
        int first = 0;
        int index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            std::uint32_t bit = 0;
            if (!bits(1, bit))
                return Step::NeedInput;
            code |= static_cast<int>(bit);
            const int count = h.count[len];
            if (code - count < first) {
                symbol = h.symbol[index + (code - first)];
                return Step::Done;
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return damaged("an invalid code");
    }

    Step damaged(const char* why)
    {
        error_ = why;
        return Step::Damaged;
    }

    // ---- steps

    Step blockHeader()
    {
        if (last_) {
            state_ = State::Done;
            return Step::Done;
        }
        std::uint32_t header = 0;
        if (!bits(3, header))
            return Step::NeedInput;
        const bool last = (header & 1) != 0;
        switch (header >> 1) {
        case 0: {
            bitBuffer_ = 0;  // a stored block starts at the next byte
            bitCount_ = 0;
            std::uint32_t length = 0;
            std::uint32_t complement = 0;
            if (!bits(16, length) || !bits(16, complement))
                return Step::NeedInput;
            if (length != (~complement & 0xffff))
                return damaged("a stored block whose length does not match its complement");
            storedLeft_ = length;
            state_ = State::Stored;
            break;
        }
        case 1: fixedCodes(); break;
        case 2: {
            const Step step = dynamicCodes();
            if (step != Step::Done)
                return step;
            break;
        }
        default: return damaged("an invalid block type");
        }
        last_ = last;
        return Step::Done;
    }

    Step storedByte()
    {
        if (storedLeft_ == 0) {
            state_ = State::BlockHeader;
            return Step::Done;
        }
        std::uint32_t byte = 0;
        if (!pullByte(byte))
            return Step::NeedInput;
        emit(static_cast<unsigned char>(byte));
        --storedLeft_;
        return Step::Done;
    }

    void fixedCodes()
    {
        std::uint8_t lengths[kLiteralCodes];
        for (int s = 0; s < kLiteralCodes; ++s)
            lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        buildHuffman(literals_, lengths, kLiteralCodes);
        for (int s = 0; s < kDistanceCodes; ++s)
            lengths[s] = 5;
        buildHuffman(distances_, lengths, kDistanceCodes);
        state_ = State::Codes;
    }

    Step dynamicCodes()
    {
        std::uint32_t literalCount = 0;
        std::uint32_t distanceCount = 0;
        std::uint32_t lengthCodeCount = 0;
        if (!bits(5, literalCount) || !bits(5, distanceCount) || !bits(4, lengthCodeCount))
            return Step::NeedInput;
        literalCount += 257;
        distanceCount += 1;
        lengthCodeCount += 4;
        if (literalCount > kLengthCodes)
            return damaged("too many literal and length codes");
        std::uint8_t lengths[kLiteralCodes + kDistanceCodes] = {};
        for (std::uint32_t i = 0; i < lengthCodeCount; ++i) {
            std::uint32_t length = 0;
            if (!bits(3, length))
                return Step::NeedInput;
            lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(length);
        }
        Huffman lengthCode;
        if (!buildHuffman(lengthCode, lengths, 19) || lengthCode.count[0] == 19)
            return damaged("an invalid code-length code");
        const Step step = readCodeLengths(lengthCode, literalCount + distanceCount, lengths);
        if (step != Step::Done)
            return step;
        if (lengths[256] == 0)
            return damaged("a block without an end-of-block code");
        if (!buildHuffman(literals_, lengths, static_cast<int>(literalCount)) ||
            !buildHuffman(distances_, lengths + literalCount, static_cast<int>(distanceCount)))
            return damaged("an invalid code set");
        state_ = State::Codes;
        return Step::Done;
    }

    Step readCodeLengths(const Huffman& lengthCode, std::uint32_t total, std::uint8_t* lengths)
    {
        for (std::uint32_t at = 0; at < total;) {
            int symbol = 0;
            const Step step = decodeSymbol(lengthCode, symbol);
            if (step != Step::Done)
                return step;
            if (symbol < 16) {
                lengths[at++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t repeated = 0;
            std::uint32_t times = 0;
            if (symbol == 16) {
                if (at == 0)
                    return damaged("a repeated code length with none before it");
                repeated = lengths[at - 1];
                if (!bits(2, times))
                    return Step::NeedInput;
                times += 3;
            } else if (symbol == 17) {
                if (!bits(3, times))
                    return Step::NeedInput;
                times += 3;
            } else {
                if (!bits(7, times))
                    return Step::NeedInput;
                times += 11;
            }
            if (times > total - at)
                return damaged("code lengths repeated past the end of the table");
            while (times-- > 0)
                lengths[at++] = repeated;
        }
        return Step::Done;
    }

    Step codes()
    {
        if (copyLeft_ != 0) {
            copyMatch();
            return Step::Done;
        }
        int symbol = 0;
        Step step = decodeSymbol(literals_, symbol);
        if (step != Step::Done)
            return step;
        if (symbol < 256) {
            emit(static_cast<unsigned char>(symbol));
            return Step::Done;
        }
        if (symbol == 256) {
            state_ = State::BlockHeader;
            return Step::Done;
        }
        const int lengthIndex = symbol - 257;
        if (lengthIndex >= 29)
            return damaged("an invalid length code");
        std::uint32_t extra = 0;
        if (!bits(kLengthExtra[lengthIndex], extra))
            return Step::NeedInput;
        const std::uint32_t length = kLengthBase[lengthIndex] + extra;
        int distanceIndex = 0;
        step = decodeSymbol(distances_, distanceIndex);
        if (step != Step::Done)
            return step;
        if (!bits(kDistanceExtra[distanceIndex], extra))
            return Step::NeedInput;
        const std::uint32_t distance = kDistanceBase[distanceIndex] + extra;
        if (distance > produced_)
            return damaged("a distance too far back");
        copyLeft_ = length;
        copyDistance_ = distance;
        copyMatch();
        return Step::Done;
    }

    // ---- output, through the window

    void emit(unsigned char byte)
    {
        out_[outAt_++] = byte;
        window_[produced_ % kWindowSize] = byte;
        ++produced_;
    }

    void copyMatch()
    {
        while (copyLeft_ != 0 && outAt_ < outSize_) {
            emit(window_[(produced_ - copyDistance_) % kWindowSize]);
            --copyLeft_;
        }
    }

    State state_ = State::BlockHeader;
    bool last_ = false;
    std::uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    std::vector<unsigned char> replay_;  // bytes an undone step pulled, read again first
    std::size_t replayAt_ = 0;
    std::vector<unsigned char> pulled_;  // bytes the current step pulled
    const unsigned char* in_ = nullptr;
    std::size_t inSize_ = 0;
    std::size_t inAt_ = 0;
    unsigned char* out_ = nullptr;
    std::size_t outSize_ = 0;
    std::size_t outAt_ = 0;
    Huffman literals_;
    Huffman distances_;
    std::uint32_t storedLeft_ = 0;
    std::uint32_t copyLeft_ = 0;
    std::uint32_t copyDistance_ = 0;
    std::uint64_t produced_ = 0;
    std::vector<unsigned char> window_ = std::vector<unsigned char>(kWindowSize);
    const char* error_ = "";
};

}  // namespace

std::unique_ptr<Decoder> makeDeflate64Decoder()
{
    return std::unique_ptr<Decoder>(new Deflate64Decoder);
}

}  // namespace zorarchiver
