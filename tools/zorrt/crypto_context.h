// The crypto library's context for one command, and where its key comes from.
#ifndef ZORRT_TOOL_CRYPTO_CONTEXT_H
#define ZORRT_TOOL_CRYPTO_CONTEXT_H

#include <zorrtcrypto.h>

#include <memory>
#include <string>

namespace zorrt_tool {

class Console;
class ParsedArguments;

struct ContextDestroyer {
    void operator()(ZorContext* context) const { zorrtcryptoDestroyContext(context); }
};
using ContextPointer = std::unique_ptr<ZorContext, ContextDestroyer>;

// --key-file, else ZORRT_KEY_FILE, else empty. Never the key itself: the command line shows in
// the process list.
std::string keyFilePath(const ParsedArguments& arguments);

// Warns, as ssh does, when group or others may read or write the regular file path, a secret of
// the kind named ("key file").
void warnIfExposed(const std::string& kind, const std::string& path, Console& console);

// The context of the key file (after a warning when the file is open to group or others, as
// ssh warns), or null after the crypto library's message.
ContextPointer contextFromKeyFile(const std::string& path, Console& console);
// A context without key: decoding with it fails with a message saying so.
ContextPointer contextWithoutKey();

// The kinds the library decodes, told as it tells them: by the extension after the last full
// stop of the whole path, in any letter case.
bool isDecodedKind(const std::string& path);

// After a failed read of path: when no key was given and path is of a kind that is decoded, says
// how to give one (the libraries' messages only say that there was none).
void adviseKeyOption(const ParsedArguments& arguments, const std::string& path, Console& console);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_CRYPTO_CONTEXT_H
