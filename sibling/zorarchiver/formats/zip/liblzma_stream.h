// A liblzma decoding stream owned whole, with liblzma's results in the decoders' terms: what
// the LZMA and XZ decoders share.
#ifndef ZORARCHIVER_LIBLZMA_STREAM_H
#define ZORARCHIVER_LIBLZMA_STREAM_H

#include "decoder.h"

#include <lzma.h>

#include <cstdint>

namespace zorarchiver {

// Dictionaries larger than this are refused: an archive could otherwise ask every thread for
// gigabytes. Real writers' largest presets use 64 MiB.
const std::uint64_t kLzmaMemoryLimit = std::uint64_t(1) << 30;

class LiblzmaStream {
public:
    LiblzmaStream() = default;
    ~LiblzmaStream() { lzma_end(&stream_); }
    LiblzmaStream(const LiblzmaStream&) = delete;
    LiblzmaStream& operator=(const LiblzmaStream&) = delete;

    lzma_stream* get() { return &stream_; }
    // Ends the stream in use, so the next decoder starts afresh.
    void end();
    // Runs the decoder started on the stream over in, into out.
    Decoder::Result code(const unsigned char* in, std::size_t inSize, std::size_t& inUsed,
                         unsigned char* out, std::size_t outSize, std::size_t& outMade);
    // Why a start or the last code failed; started reports a failed start.
    bool started(lzma_ret result);
    const char* errorText() const { return error_; }

private:
    Decoder::Result failed(lzma_ret result);

    lzma_stream stream_ = LZMA_STREAM_INIT;
    const char* error_ = "";
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_LIBLZMA_STREAM_H
