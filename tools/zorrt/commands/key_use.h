// Where a command's key comes from.
#ifndef ZORRT_TOOL_KEY_USE_H
#define ZORRT_TOOL_KEY_USE_H

namespace zorrt_tool {

// None, the key file when one is given (decoding without one fails with a message saying so),
// or a key file that must be given.
enum class KeyUse { None, IfGiven, Required };

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_KEY_USE_H
