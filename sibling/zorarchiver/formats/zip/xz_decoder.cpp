// XZ (method 95) on liblzma: one .xz stream, its checks verified by liblzma as it goes.
#include "decoder.h"
#include "liblzma_stream.h"

namespace zorarchiver {
namespace {

class XzDecoder final : public Decoder {
public:
    void reset(const StreamFacts&) override
    {
        // ZipData keeps one decoder per method for all entries, so the last entry's stream is
        // ended before a new one starts.
        stream_.end();
        // Flags 0 leave out concatenated streams: bytes after the first stream stay unused, and
        // ZipData fails the entry.
        started_ = stream_.started(lzma_stream_decoder(stream_.get(), kLzmaMemoryLimit, 0));
    }

    Result decode(const unsigned char* in, std::size_t inSize, std::size_t& inUsed,
                  unsigned char* out, std::size_t outSize, std::size_t& outMade) override
    {
        inUsed = 0;
        outMade = 0;
        // reset() returns nothing, so a failed start surfaces here, with both counts already zero.
        if (!started_)
            return Result::Damaged;
        return stream_.code(in, inSize, inUsed, out, outSize, outMade);
    }

    const char* errorText() const override { return stream_.errorText(); }

private:
    LiblzmaStream stream_;
    bool started_ = false;
};

}  // namespace

std::unique_ptr<Decoder> makeXzDecoder() { return std::unique_ptr<Decoder>(new XzDecoder); }

}  // namespace zorarchiver
