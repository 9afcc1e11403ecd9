// Encoding and decoding of a whole file in one pass of fixed-size pieces, so that memory stays
// the same at any file size: input to a sink, such as a staged output that the caller commits.
#ifndef ZORRT_TOOL_STREAMED_CODING_H
#define ZORRT_TOOL_STREAMED_CODING_H

#include <zorrtcrypto.h>

#include <cstdint>
#include <cstdio>
#include <functional>

namespace zorrt_tool {

class Console;
class ByteSink;

using PieceCallback = std::function<void(std::size_t bytes)>;

// How a pass ended. Every failure has been reported on console: the crypto library's message
// for Refused (a key, a header or a tag that does not fit), the tool's for a read or a write.
enum class CodingEnd { Done, Refused, ReadFailed, WriteFailed };

// Writes the encoded file of input (read to its end) to output.
CodingEnd encodeStreamed(ZorContext& context, std::FILE* input, const char* inputName,
                         ByteSink& output, const PieceCallback& read, Console& console);

// Writes the clear bytes of the encoded file input to output, and their count to clearBytes.
// Done only when the tag verified every one of them: only then may output be committed. The
// bytes reach output before the tag is checked, so a sink that releases them at once must only
// get bytes verified by an earlier pass.
CodingEnd decodeStreamed(ZorContext& context, std::FILE* input, const char* inputName,
                         ByteSink& output, const PieceCallback& read, std::uint64_t& clearBytes,
                         Console& console);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_STREAMED_CODING_H
