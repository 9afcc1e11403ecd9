// The decoding of an entry's compressed data, one method per decoder and one decoder per file,
// behind one small interface: the data reader feeds each piece of the span in order and takes
// the clear bytes out, so every method keeps the reader's bounds on input and output.
#ifndef ZORARCHIVER_DECODER_H
#define ZORARCHIVER_DECODER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zorarchiver {

// What a decoder may need to know of the stream before it starts.
struct StreamFacts {
    std::uint64_t size = 0;  // the clear bytes the entry declares
    bool endMarker = false;  // LZMA: the stream ends with a marker (general purpose flag bit 1)
};

class Decoder {
public:
    virtual ~Decoder() = default;

    // Starts a new stream.
    virtual void reset(const StreamFacts& facts) = 0;

    enum class Result { Progress, StreamEnd, Damaged };
    // Decodes from in (inSize bytes) into out (outSize bytes); inUsed and outMade say how
    // much of each was taken. Progress with nothing taken and no output room left asks for
    // room; with all input taken it asks for more input.
    virtual Result decode(const unsigned char* in, std::size_t inSize, std::size_t& inUsed,
                          unsigned char* out, std::size_t outSize, std::size_t& outMade) = 0;
    // Starts a new stream in the middle of one: after window (the windowSize bytes made before,
    // at most 32 KiB), with the bitCount unread bits of a byte partly read (lowest first). False
    // for a decoder that cannot.
    virtual bool resume(const unsigned char* window, std::size_t windowSize, unsigned bits,
                        unsigned bitCount)
    {
        (void)window;
        (void)windowSize;
        (void)bits;
        (void)bitCount;
        return false;
    }
    // Why the last call said Damaged.
    virtual const char* errorText() const = 0;
};

// The decoder of method; null for stored data and for methods without one. Throws
// std::bad_alloc when one cannot be made.
std::unique_ptr<Decoder> makeDecoder(std::uint16_t method);

// One per file: the best raw deflate decoder of this build (ISA-L's or zlib's), and the rest.
std::unique_ptr<Decoder> makeDeflateDecoder();
std::unique_ptr<Decoder> makeDeflate64Decoder();
std::unique_ptr<Decoder> makeBzip2Decoder();
std::unique_ptr<Decoder> makeLzmaDecoder();
std::unique_ptr<Decoder> makeXzDecoder();
std::unique_ptr<Decoder> makeZstdDecoder();

// The library behind each family of decoders and its version, such as "libbz2 1.0.8".
std::string deflateLibrary();
std::string bzip2Library();
std::string lzmaLibrary();  // LZMA and XZ alike
std::string zstdLibrary();
// All of them and libgcrypt, one per line.
const char* decoderVersions();

}  // namespace zorarchiver

#endif  // ZORARCHIVER_DECODER_H
