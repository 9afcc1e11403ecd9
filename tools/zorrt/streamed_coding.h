// Encoding and decoding of a whole file in one pass of fixed-size pieces, so that memory stays
// the same at any file size: input to a staged output, which the caller commits.
#ifndef ZORRT_TOOL_STREAMED_CODING_H
#define ZORRT_TOOL_STREAMED_CODING_H

#include <zorrtcrypto.h>

#include <cstdint>
#include <cstdio>
#include <functional>

namespace zorrt_tool {

class Console;
class StagedOutput;

using PieceCallback = std::function<void(std::size_t bytes)>;

// Writes the encoded file of input (read to its end) to output. False after a message on
// console (the crypto library's, or the tool's for a read or write).
bool encodeStreamed(ZorContext& context, std::FILE* input, const char* inputName,
                    StagedOutput& output, const PieceCallback& read, Console& console);

// Writes the clear bytes of the encoded file input to output, and their count to clearBytes.
// True only when the tag verified every one of them: only then may output be committed.
// False after a message on console.
bool decodeStreamed(ZorContext& context, std::FILE* input, const char* inputName,
                    StagedOutput& output, const PieceCallback& read, std::uint64_t& clearBytes,
                    Console& console);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_STREAMED_CODING_H
