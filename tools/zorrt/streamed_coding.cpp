/*
 * Passes a file through the crypto library's stream in pieces of up to 1 MiB, each coded in place
 * in one buffer and then written to the sink. The encoded file is a header, ciphertext as long as
 * the clear text, and a tag. Any result but Done may leave part of the output in the sink.
 */
#include "streamed_coding.h"

#include "byte_sink.h"
#include "console.h"
#include "shown_name.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zorrt_tool {
namespace {

// Large enough that the calls cost nothing beside the work, small enough to stay in cache.
constexpr std::size_t kPieceSize = 1u << 20;
constexpr std::size_t kTagSize = ZORRTCRYPTO_STREAM_TAG_SIZE;

// Ends the stream on every way out of a pass, early returns included.
struct StreamEnder {
    void operator()(ZorCodingStream* stream) const { zorrtcryptoEndStream(stream); }
};
using StreamPointer = std::unique_ptr<ZorCodingStream, StreamEnder>;

// Fills up to size bytes at into from input, short only at its end; false on a read error.
bool readFully(std::FILE* input, unsigned char* into, std::size_t size, std::size_t& got)
{
    got = std::fread(into, 1, size, input);
    // A short count without an error is the end of the input and counts as success.
    return got == size || !std::ferror(input);
}

CodingEnd readFailed(const char* inputName, Console& console)
{
    console.error("cannot read " + std::string(inputName));
    return CodingEnd::ReadFailed;
}

CodingEnd writeFailed(const ByteSink& output, Console& console)
{
    console.error(output.error());
    return CodingEnd::WriteFailed;
}

}  // namespace

CodingEnd encodeStreamed(ZorContext& context, std::FILE* input, const char* inputName,
                         ByteSink& output, const PieceCallback& read, Console& console)
{
    unsigned char header[ZORRTCRYPTO_STREAM_HEADER_SIZE];
    StreamPointer stream(zorrtcryptoStartEncoding(context, header));
    if (!stream)
        return CodingEnd::Refused;
    // The header goes out before any ciphertext, since decoding has to read it first to start its
    // stream.
    if (!output.write(header, sizeof header))
        return writeFailed(output, console);
    std::vector<unsigned char> piece(kPieceSize);
    for (;;) {
        std::size_t got = 0;
        if (!readFully(input, piece.data(), piece.size(), got))
            return readFailed(inputName, console);
        // An empty input ends here at once and still yields a header and a tag.
        if (got == 0)
            break;
        if (!zorrtcryptoContinue(stream.get(), piece.data(), piece.data(), got))
            return CodingEnd::Refused;
        if (!output.write(piece.data(), got))
            return writeFailed(output, console);
        if (read)
            read(got);
    }
    unsigned char tag[kTagSize];
    if (!zorrtcryptoFinishEncoding(stream.get(), tag))
        return CodingEnd::Refused;
    return output.write(tag, sizeof tag) ? CodingEnd::Done : writeFailed(output, console);
}

CodingEnd decodeStreamed(ZorContext& context, std::FILE* input, const char* inputName,
                         ByteSink& output, const PieceCallback& read, std::uint64_t& clearBytes,
                         Console& console)
{
    clearBytes = 0;
    unsigned char header[ZORRTCRYPTO_STREAM_HEADER_SIZE];
    std::size_t got = 0;
    if (!readFully(input, header, sizeof header, got))
        return readFailed(inputName, console);
    // A header cut short is no read error: its real length is handed on with it.
    StreamPointer stream(zorrtcryptoStartDecoding(context, header, got));
    if (!stream)
        return CodingEnd::Refused;
    if (read)
        read(got);
    // The last kTagSize bytes read so far are held back at the front: they are the tag when
    // the input ends after them, ciphertext when more follows.
    std::vector<unsigned char> piece(kTagSize + kPieceSize);
    std::size_t held = 0;
    for (;;) {
        if (!readFully(input, piece.data() + held, kPieceSize, got))
            return readFailed(inputName, console);
        if (got == 0)
            break;
        if (read)
            read(got);
        const std::size_t available = held + got;
        // If the tag had 16 bytes, a first read of 1048576 would pass on 1048560 and hold 16; a
        // last read of 10 makes 26, passes on 10 and again holds 16. Fewer bytes than a tag are
        // all held, and nothing is passed on.
        held = available < kTagSize ? available : kTagSize;
        const std::size_t ciphertext = available - held;
        if (!zorrtcryptoContinue(stream.get(), piece.data(), piece.data(), ciphertext))
            return CodingEnd::Refused;
        if (!output.write(piece.data(), ciphertext))
            return writeFailed(output, console);
        // Counted only once written, so after a failure this is the count of the pieces that went
        // out whole.
        clearBytes += ciphertext;
        // The two ranges overlap when the last piece is shorter than the tag, so memcpy would not
        // do.
        std::memmove(piece.data(), piece.data() + ciphertext, held);
    }
    // held falls below kTagSize when the input ended too early, so the length goes along with the
    // bytes.
    return zorrtcryptoFinishDecoding(stream.get(), piece.data(), held) ? CodingEnd::Done
                                                                       : CodingEnd::Refused;
}

}  // namespace zorrt_tool
