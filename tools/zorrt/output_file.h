// Writes a whole output file so that readers see the old file or the complete new one, never
// a part: a temporary file beside it, flushed to disk, then renamed into place.
#ifndef ZORRT_TOOL_OUTPUT_FILE_H
#define ZORRT_TOOL_OUTPUT_FILE_H

#include <cstddef>
#include <string>

namespace zorrt_tool {

enum class ExistingOutput { Replace, Keep };

// False with a reason in error; then path is as it was and no temporary file remains. With
// ExistingOutput::Keep an existing path is never replaced (error then says so). A symbolic
// link is kept and its target replaced, beside the target (a dangling link's target is
// made); an existing FIFO or device is written to directly, as a shell redirection would.
bool writeOutputFile(const std::string& path, const unsigned char* data, std::size_t size,
                     ExistingOutput existing, std::string& error);

// True when something (a file, a folder, a dangling link) has the name path.
bool pathExists(const std::string& path);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_OUTPUT_FILE_H
