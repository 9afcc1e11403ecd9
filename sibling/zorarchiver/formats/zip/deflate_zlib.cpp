/*
 * Wraps zlib's raw inflate as a Decoder and supplies the CRC and the library's name. One z_stream
 * lives as long as its decoder: reset and resume rewind it, and each decode call lends it the
 * caller's buffers and works out from what is left how much was used and made. The ISA-L source
 * defines the same three functions, so a program links one of the two.
 */
#include "decoder.h"

#include "zip_fields.h"

#include <zlib.h>

#include <climits>
#include <cstring>
#include <new>

namespace zorarchiver {
namespace {

class ZlibInflater final : public Decoder {
public:
    ZlibInflater()
    {
        // Zeroed allocator fields make zlib use its own default allocation.
        std::memset(&stream_, 0, sizeof stream_);
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK)  // raw deflate: zip has no zlib header
            throw std::bad_alloc();
    }
    ~ZlibInflater() override { inflateEnd(&stream_); }
    // zlib's state belongs to one z_stream; a copy would free it twice.
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;

    void reset(const StreamFacts&) override { inflateReset(&stream_); }

    // The stream is rewound first, then gets its history, and last the leftover bits, which
    // inflate reads ahead of the next input byte. With no such bits, inflatePrime is not needed.
    bool resume(const unsigned char* window, std::size_t windowSize, unsigned bits,
                unsigned bitCount) override
    {
        inflateReset(&stream_);
        if (windowSize != 0 &&
            inflateSetDictionary(&stream_, window, static_cast<uInt>(windowSize)) != Z_OK)
            return false;
        return bitCount == 0 ||
               inflatePrime(&stream_, static_cast<int>(bitCount), static_cast<int>(bits)) == Z_OK;
    }

    Result decode(const unsigned char* in, std::size_t inSize, std::size_t& inUsed,
                  unsigned char* out, std::size_t outSize, std::size_t& outMade) override
    {
        // zlib counts in uInt, so a larger buffer is offered only in part.
        const uInt inLimit = static_cast<uInt>(inSize < UINT_MAX ? inSize : UINT_MAX);
        const uInt outLimit = static_cast<uInt>(outSize < UINT_MAX ? outSize : UINT_MAX);
        stream_.next_in = const_cast<Bytef*>(in);
        stream_.avail_in = inLimit;
        stream_.next_out = out;
        stream_.avail_out = outLimit;
        const int result = ::inflate(&stream_, Z_NO_FLUSH);
        inUsed = inLimit - stream_.avail_in;
        outMade = outLimit - stream_.avail_out;
        if (result == Z_STREAM_END)
            return Result::StreamEnd;
        // Z_BUF_ERROR only says that nothing could be done with what was given: the caller
        // sees that no input is left.
        if (result == Z_OK || result == Z_BUF_ERROR)
            return Result::Progress;
        error_ = stream_.msg != nullptr ? stream_.msg : "invalid deflate data";
        return Result::Damaged;
    }

    const char* errorText() const override { return error_; }

private:
    z_stream stream_;
    const char* error_ = "";
};

}  // namespace

std::unique_ptr<Decoder> makeDeflateDecoder() { return std::unique_ptr<Decoder>(new ZlibInflater); }

std::string deflateLibrary() { return std::string("zlib ") + zlibVersion(); }

std::uint32_t crc32Of(const void* data, std::size_t size, std::uint32_t crc)
{
    const Bytef* p = static_cast<const Bytef*>(data);
    uLong value = crc;
    while (size > 0) {
        // crc32 takes a uInt length, so big data goes in steps of 1 GiB: 2.5 GiB takes three.
        // Empty data gives crc back unchanged.
        const uInt step = static_cast<uInt>(size < (1u << 30) ? size : (1u << 30));
        value = ::crc32(value, p, step);
        p += step;
        size -= step;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace zorarchiver
