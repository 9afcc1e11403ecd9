// ISA-L's inflate: the same streams as zlib's, in about a third of the time on x86-64.
#include "decoder.h"

#include "zip_fields.h"

#include <isa-l.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <cstdint>
#include <limits>

namespace zorarchiver {
namespace {

// ISA-L counts in 32 bits, so a larger buffer is offered only in part; the counts decode gives
// back tell how far it got.
std::uint32_t limited(std::size_t size)
{
    return static_cast<std::uint32_t>(size < std::numeric_limits<std::uint32_t>::max()
                                          ? size
                                          : std::numeric_limits<std::uint32_t>::max());
}

class IsalInflater final : public Decoder {
public:
    IsalInflater() { reset(StreamFacts()); }

    void reset(const StreamFacts&) override
    {
        isal_inflate_init(&state_);
        state_.crc_flag = ISAL_DEFLATE;  // raw deflate: zip has no header around it
    }

    // The reset comes first because it clears the state that the window and the leftover bits are
    // then put into. Those bits are decoded ahead of the first byte given to decode.
    bool resume(const unsigned char* window, std::size_t windowSize, unsigned bits,
                unsigned bitCount) override
    {
        reset(StreamFacts());
        if (windowSize != 0 &&
            isal_inflate_set_dict(&state_, const_cast<std::uint8_t*>(window),
                                  static_cast<std::uint32_t>(windowSize)) != ISAL_DECOMP_OK)
            return false;
        state_.read_in = bits;
        state_.read_in_length = static_cast<std::int32_t>(bitCount);
        return true;
    }

    // The counts used and made are taken from how far ISA-L lowered avail_in and avail_out, before
    // the result is looked at, so they are set on damage too.
    Result decode(const unsigned char* in, std::size_t inSize, std::size_t& inUsed,
                  unsigned char* out, std::size_t outSize, std::size_t& outMade) override
    {
        const std::uint32_t inLimit = limited(inSize);
        const std::uint32_t outLimit = limited(outSize);
        state_.next_in = const_cast<std::uint8_t*>(in);
        state_.avail_in = inLimit;
        state_.next_out = out;
        state_.avail_out = outLimit;
        const int result = isal_inflate(&state_);
        inUsed = inLimit - state_.avail_in;
        outMade = outLimit - state_.avail_out;
        if (result < 0) {
            error_ = result == ISAL_INVALID_LOOKBACK ? "a distance too far back"
                     : result == ISAL_INVALID_SYMBOL ? "an invalid code"
                                                     : "an invalid block";
            return Result::Damaged;
        }
        // Short of the final block's end this is progress, even if nothing was used or made. At
        // the end read_in may still hold unread bytes: 19 leftover bits give back 2 bytes, and the
        // other 3 bits belong to the last byte used.
        if (state_.block_state != ISAL_BLOCK_FINISH)
            return Result::Progress;
        // Whole bytes read ahead past the end of the stream were not part of it.
        inUsed -= static_cast<std::size_t>(state_.read_in_length / 8);
        return Result::StreamEnd;
    }

    const char* errorText() const override { return error_; }

private:
    inflate_state state_;
    // Set on damage and not cleared by reset, so it has meaning only after decode has returned
    // Damaged.
    const char* error_ = "";
};

}  // namespace

std::unique_ptr<Decoder> makeDeflateDecoder() { return std::unique_ptr<Decoder>(new IsalInflater); }

std::string deflateLibrary()
{
    // ISA-L has no function that says its version; this is the one built against.
    return "isa-l " + std::to_string(ISAL_MAJOR_VERSION) + "." +
           std::to_string(ISAL_MINOR_VERSION) + "." + std::to_string(ISAL_PATCH_VERSION);
}

// crc is the value so far: data can be summed in pieces by passing each result to the next call.
std::uint32_t crc32Of(const void* data, std::size_t size, std::uint32_t crc)
{
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
}

}  // namespace zorarchiver
