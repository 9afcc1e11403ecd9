// What 'zorrt --version' prints: the tool, its libraries as loaded, and theirs.
#ifndef ZORRT_TOOL_VERSION_H
#define ZORRT_TOOL_VERSION_H

#include <string>

namespace zorrt_tool {

// One line each: the tool, libzorrt and the three siblings (version from the loaded file's
// name, and its path), then zorarchiver's decoders and libgcrypt.
std::string versionReport();

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_VERSION_H
