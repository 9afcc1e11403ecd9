#include "crypto_context.h"

#include "arguments.h"
#include "console.h"
#include "platform/file_status.h"
#include "shown_name.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace zorrt_tool {

bool isDecodedKind(const std::string& path)
{
    const std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "m" || extension == "p" || extension == "auth";
}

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

void warnIfExposed(const std::string& kind, const std::string& path, Console& console)
{
    // Only a regular file can be read: anything else is refused (without waiting on a FIFO),
    // and a warning about its mode would come before that refusal for nothing.
    if (!platform::isRegularFile(path))
        return;
    switch (platform::exposureOf(path)) {
    case platform::Exposure::ReadableByOthers:
        console.warning(kind + " " + quotedName(path) + " is readable by group or others");
        break;
    case platform::Exposure::WritableByOthers:
        console.warning(kind + " " + quotedName(path) + " is writable by group or others");
        break;
    case platform::Exposure::OwnerOnly: break;
    }
}

ContextPointer contextFromKeyFile(const std::string& path, Console& console)
{
    warnIfExposed("key file", path, console);
    return ContextPointer(zorrtcryptoContextFromKeyFile(path.c_str()));
}

ContextPointer contextWithoutKey() { return ContextPointer(zorrtcryptoContextWithoutKey()); }

void adviseKeyOption(const ParsedArguments& arguments, const std::string& path, Console& console)
{
    // A file that could not be opened, or is empty, failed before any key mattered.
    std::uint64_t size = 0;
    if (keyFilePath(arguments).empty() && isDecodedKind(path) && platform::fileSize(path, size) &&
        size > 0)
        console.error("to decode it, give the key file with --key-file KEY or ZORRT_KEY_FILE=KEY");
}

}  // namespace zorrt_tool
