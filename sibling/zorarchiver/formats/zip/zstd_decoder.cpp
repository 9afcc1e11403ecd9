// Zstandard (method 93, and 20 where older writers put it) on libzstd: one frame, as zip
// writers make it.
#include "decoder.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <new>

namespace zorarchiver {
namespace {

// Owns one ZSTD_DCtx from construction to destruction; copying is deleted because two owners would
// free it twice.
class ZstdDecoder final : public Decoder {
public:
    ZstdDecoder() : context_(ZSTD_createDCtx())
    {
        if (context_ == nullptr)
            throw std::bad_alloc();
    }
    ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }
    ZstdDecoder(const ZstdDecoder&) = delete;
    ZstdDecoder& operator=(const ZstdDecoder&) = delete;

    // Drops the state of the current frame but keeps the context and its parameters, so one
    // decoder can serve many entries.
    void reset(const StreamFacts&) override { ZSTD_DCtx_reset(context_, ZSTD_reset_session_only); }

    Result decode(const unsigned char* in, std::size_t inSize, std::size_t& inUsed,
                  unsigned char* out, std::size_t outSize, std::size_t& outMade) override
    {
        ZSTD_inBuffer input = {in, inSize, 0};
        ZSTD_outBuffer output = {out, outSize, 0};
        const std::size_t result = ZSTD_decompressStream(context_, &output, &input);
        // Both positions started at 0 in this call, so they are the counts for this call alone.
        inUsed = input.pos;
        outMade = output.pos;
        if (ZSTD_isError(result)) {
            // Running out of memory says nothing about the data, so it is thrown and not reported
            // as damage.
            if (ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation)
                throw std::bad_alloc();
            error_ = ZSTD_getErrorName(result);
            return Result::Damaged;
        }
        // Zero means the frame is decoded and flushed whole; input after it stays unused, so
        // inUsed may be below inSize. Other values only hint at how much input to give next.
        return result == 0 ? Result::StreamEnd : Result::Progress;
    }

    const char* errorText() const override { return error_; }

private:
    ZSTD_DCtx* context_;
    const char* error_ = "";
};

}  // namespace

std::unique_ptr<Decoder> makeZstdDecoder() { return std::unique_ptr<Decoder>(new ZstdDecoder); }

std::string zstdLibrary() { return std::string("libzstd ") + ZSTD_versionString(); }

}  // namespace zorarchiver
