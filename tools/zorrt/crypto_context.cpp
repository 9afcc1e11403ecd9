#include "crypto_context.h"

#include "arguments.h"
#include "console.h"
#include "platform.h"
#include "shown_name.h"

#include <cstdlib>

namespace zorrt_tool {
namespace {

// Only a regular file can be a key: the crypto library refuses anything else (without waiting
// on a FIFO), and a warning about its mode would come before that refusal for nothing.
void warnIfExposed(const std::string& path, Console& console)
{
    if (!platform::isRegularFile(path))
        return;
    switch (platform::exposureOf(path)) {
    case platform::Exposure::ReadableByOthers:
        console.warning("key file " + quotedName(path) + " is readable by group or others");
        break;
    case platform::Exposure::WritableByOthers:
        console.warning("key file " + quotedName(path) + " is writable by group or others");
        break;
    case platform::Exposure::OwnerOnly: break;
    }
}

}  // namespace

std::string keyFilePath(const ParsedArguments& arguments)
{
    if (arguments.has("key-file")) {
        if (arguments.value("key-file").empty())
            throw UsageError("option '--key-file' needs a file name");
        return arguments.value("key-file");
    }
    const char* fromEnvironment = std::getenv("ZORRT_KEY_FILE");
    return fromEnvironment != nullptr ? fromEnvironment : "";
}

ContextPointer contextFromKeyFile(const std::string& path, Console& console)
{
    warnIfExposed(path, console);
    return ContextPointer(zorrtcryptoContextFromKeyFile(path.c_str()));
}

ContextPointer contextWithoutKey() { return ContextPointer(zorrtcryptoContextWithoutKey()); }

}  // namespace zorrt_tool
