// bzip2 (method 12) on libbz2: one stream, as zip writers make it.
#include "decoder.h"

#include <bzlib.h>

#include <climits>
#include <cstring>
#include <new>

namespace zorarchiver {
namespace {

unsigned int limited(std::size_t size)
{
    // libbz2 counts in unsigned int. A larger buffer is offered in part, and the rest shows up as
    // not taken in inUsed or outMade.
    return static_cast<unsigned int>(size < UINT_MAX ? size : UINT_MAX);
}

class Bzip2Decoder final : public Decoder {
public:
    Bzip2Decoder() { start(); }
    ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&stream_); }
    // libbz2's state points back to the bz_stream it was begun with, so a copy could not decode
    // and would free the same state twice.
    Bzip2Decoder(const Bzip2Decoder&) = delete;
    Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;

    // libbz2 has no reset: the stream is ended and begun again.
    void reset(const StreamFacts&) override
    {
        BZ2_bzDecompressEnd(&stream_);
        start();
    }

    Result decode(const unsigned char* in, std::size_t inSize, std::size_t& inUsed,
                  unsigned char* out, std::size_t outSize, std::size_t& outMade) override
    {
        const unsigned int inLimit = limited(inSize);
        const unsigned int outLimit = limited(outSize);
        stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
        stream_.avail_in = inLimit;
        stream_.next_out = reinterpret_cast<char*>(out);
        stream_.avail_out = outLimit;
        const int result = BZ2_bzDecompress(&stream_);
        // libbz2 counts avail_in and avail_out down: 1000 bytes offered with 200 left means 800
        // used.
        inUsed = inLimit - stream_.avail_in;
        outMade = outLimit - stream_.avail_out;
        switch (result) {
        case BZ_STREAM_END: return Result::StreamEnd;
        case BZ_OK: return Result::Progress;
        case BZ_MEM_ERROR: throw std::bad_alloc();
        case BZ_DATA_ERROR_MAGIC: error_ = "it is not a bzip2 stream"; return Result::Damaged;
        // This also catches BZ_SEQUENCE_ERROR, which libbz2 returns when decode is called again
        // after StreamEnd without a reset.
        default: error_ = "invalid bzip2 data"; return Result::Damaged;
        }
    }

    const char* errorText() const override { return error_; }

private:
    void start()
    {
        // Null allocators make libbz2 use malloc and free. The null state lets the destructor's
        // end call return harmlessly if beginning again fails in reset.
        std::memset(&stream_, 0, sizeof stream_);
        if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK)
            throw std::bad_alloc();
    }

    bz_stream stream_;
    const char* error_ = "";
};

}  // namespace

std::unique_ptr<Decoder> makeBzip2Decoder() { return std::unique_ptr<Decoder>(new Bzip2Decoder); }

// "1.0.8, 13-Jul-2019": the version is the part before the comma.
std::string bzip2Library()
{
    const std::string version = BZ2_bzlibVersion();
    // Without a comma, find gives npos and substr keeps the whole text.
    return "libbz2 " + version.substr(0, version.find(','));
}

}  // namespace zorarchiver
