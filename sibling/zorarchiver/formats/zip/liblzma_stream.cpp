/*
 * Turns liblzma's return codes into the decoders' results: lack of memory throws std::bad_alloc,
 * while other failures leave a fixed text in error_ and count as damage. A decoder is first
 * started on the stream and its return code passed through started(); code() then runs it buffer
 * by buffer.
 */
#include "liblzma_stream.h"

#include <new>

namespace zorarchiver {

void LiblzmaStream::end()
{
    lzma_end(&stream_);
    stream_ = LZMA_STREAM_INIT;
}

bool LiblzmaStream::started(lzma_ret result)
{
    if (result == LZMA_MEM_ERROR)
        throw std::bad_alloc();
    if (result == LZMA_OK)
        return true;
    // Called for the text it leaves in error_; its Damaged result is dropped.
    failed(result);
    return false;
}

Decoder::Result LiblzmaStream::failed(lzma_ret result)
{
    switch (result) {
    case LZMA_MEM_ERROR: throw std::bad_alloc();
    case LZMA_MEMLIMIT_ERROR: error_ = "it needs more than 1 GiB of memory to decode"; break;
    case LZMA_FORMAT_ERROR: error_ = "it is not in the format its method names"; break;
    case LZMA_OPTIONS_ERROR: error_ = "its options are not ones liblzma reads"; break;
    default: error_ = "invalid compressed data"; break;
    }
    return Decoder::Result::Damaged;
}

Decoder::Result LiblzmaStream::code(const unsigned char* in, std::size_t inSize,
                                    std::size_t& inUsed, unsigned char* out, std::size_t outSize,
                                    std::size_t& outMade)
{
    stream_.next_in = in;
    stream_.avail_in = inSize;
    stream_.next_out = out;
    stream_.avail_out = outSize;
    // LZMA_RUN never tells liblzma that the input is over, so a truncated stream yields Progress
    // here, not Damaged.
    const lzma_ret result = lzma_code(&stream_, LZMA_RUN);
    // avail_in now holds what is left: 100 bytes given and 30 left make inUsed 70, set on failure
    // too.
    inUsed = inSize - stream_.avail_in;
    outMade = outSize - stream_.avail_out;
    switch (result) {
    case LZMA_STREAM_END: return Decoder::Result::StreamEnd;
    // LZMA_BUF_ERROR only says that nothing could be done with what was given: the data
    // reader sees that no input is left.
    case LZMA_OK:
    case LZMA_BUF_ERROR: return Decoder::Result::Progress;
    default: return failed(result);
    }
}

std::string lzmaLibrary() { return std::string("liblzma ") + lzma_version_string(); }

}  // namespace zorarchiver
