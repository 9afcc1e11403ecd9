// A command's data on its way out: to a file path safely, or to standard output.
#ifndef ZORRT_TOOL_OUTPUT_WRITING_H
#define ZORRT_TOOL_OUTPUT_WRITING_H

#include "../output_file.h"

#include <zorrt.h>

#include <cstddef>
#include <string>

namespace zorrt_tool {

class Console;

// Writes bytes to the file path safely (see writeOutputFile); kSuccess, or kFailure after a
// message on console.
int writeOutput(const std::string& path, const ZorByteArray& bytes, ExistingOutput existing,
                Console& console);

// Writes size bytes to standard output; false after a message naming the system's reason.
bool writeToStandardOutput(const void* data, std::size_t size, Console& console);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_OUTPUT_WRITING_H
