// A regular file read out to an output that gets its bytes as they come (a pipe, a device,
// standard output). A file stored as it is goes out as it is read. An encoded file has one tag,
// at its end, so it is read twice: a first pass verifies it whole and releases nothing, a second
// decodes it again as it goes out, while the file is still the one verified.
#ifndef ZORRT_TOOL_DIRECT_READ_H
#define ZORRT_TOOL_DIRECT_READ_H

#include "streamed_coding.h"

#include <zorrtcrypto.h>

#include <cstdio>
#include <string>

namespace zorrt_tool {

class Console;
class DirectOutput;

// Failed comes after a message on console. Empty: the input had no bytes to give (or, decoded,
// no clear bytes), nothing was written and nothing said.
enum class DirectEnd { Done, Failed, Empty };

// Copies input from its start to its end to output, piece by piece; read hears of each piece.
DirectEnd copyToDirect(std::FILE* input, const std::string& shown, DirectOutput& output,
                       const PieceCallback& read, Console& console);

// Writes the clear bytes of the encoded file input to output, none before all are verified;
// checked hears of each piece of the first pass, which is the longer wait.
DirectEnd decodeToDirect(ZorContext& context, std::FILE* input, const std::string& shown,
                         DirectOutput& output, const PieceCallback& checked, Console& console);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_DIRECT_READ_H
