#include "crypto_context.h"

#include "arguments.h"
#include "console.h"
#include "shown_name.h"

#include <sys/stat.h>

#include <cstdlib>

namespace zorrt_tool {
namespace {

// Only a regular file can be a key: the crypto library refuses anything else (without waiting
// on a FIFO), and a warning about its mode would come before that refusal for nothing.
void warnIfExposed(const std::string& path, Console& console)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0)
        console.warning("key file " + quoted(path) + " is readable by group or others");
    else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        console.warning("key file " + quoted(path) + " is writable by group or others");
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
