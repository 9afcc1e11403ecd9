#include "command.h"

#include "../console.h"
#include "../crypto_context.h"
#include "../output_file.h"
#include "../platform.h"
#include "../progress_line.h"
#include "../shown_name.h"
#include "standard_input.h"

#include <zorrt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zorrt_tool {
namespace {

const char kHelp[] =
    "Usage: zorrt read FILE [-o OUT] [--key-file KEY] [--mode N] [-q]\n"
    "       zorrt read - [--type EXT] [-o OUT] [--key-file KEY] [--mode N] [-q]\n"
    "\n"
    "Writes the contents of FILE to standard output or to OUT, byte for byte. Files named\n"
    "*.m, *.p and *.auth (any case) are decoded first, with the key of the key file.\n"
    "OUT is written under a temporary name beside it and renamed into place, so a failed\n"
    "read leaves an existing OUT as it was. An existing FIFO or device OUT is written to\n"
    "directly, as by a shell redirection; when OUT is a symbolic link, the link stays and\n"
    "its target is replaced in the same way (a missing target is made). An empty file\n"
    "counts as a failed read. On a terminal, work that takes longer than half a second\n"
    "shows a progress line on standard error: the copy of standard input, the library's\n"
    "read (timed only; it reports no progress) and the writing of OUT.\n"
    "\n"
    "FILE '-' reads standard input. Its kind cannot be told from a name, so it is read as\n"
    "stored unless --type names one (m, p or auth: decoded).\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT   write to OUT instead of standard output\n"
    "  --key-file KEY     key file for decoding (default: $ZORRT_KEY_FILE; without a key,\n"
    "                     decoding fails with a message saying so)\n"
    "  --mode N           decoding mode (default 0)\n"
    "  --type EXT         with FILE '-': read standard input as a file named *.EXT\n"
    "  -q, --quiet        no progress line\n"
    "  --lang en|ja       message language\n"
    "  -h, --help         show this help\n";

ContextPointer contextFor(const ParsedArguments& arguments, Console& console)
{
    const std::string keyFile = keyFilePath(arguments);
    return keyFile.empty() ? contextWithoutKey() : contextFromKeyFile(keyFile, console);
}

bool writeToStandardOutput(const ZorByteArray& contents, Console& console)
{
    const auto size = static_cast<std::size_t>(contents.getSize());
    if (std::fwrite(contents.getData(), 1, size, stdout) == size && std::fflush(stdout) == 0)
        return true;
    const int error = errno;
    console.error(std::string("cannot write to standard output: ") + std::strerror(error));
    return false;
}

int run(const ParsedArguments& arguments, Console& console)
{
    expectOperands(arguments, 1, 1, "FILE");
    const int mode = parseInteger(arguments.value("mode", "0"), "--mode");
    std::string path = arguments.operands()[0];
    const std::string type = arguments.value("type");
    if (arguments.has("type") && path != "-")
        throw UsageError("--type is for standard input ('-'); a file's name tells its kind");
    if (arguments.has("output") && arguments.value("output").empty())
        throw UsageError("option '-o' needs a file name");
    if (type.find('/') != std::string::npos)
        throw UsageError("--type needs an extension such as m, not " + quotedName(type));

    ContextPointer context = contextFor(arguments, console);
    if (!context)
        return kFailure;
    ProgressLine progress(console, showsProgress(arguments));
    std::unique_ptr<TemporaryFile> input;
    if (path == "-") {
        // Standard input has no name, so its copy's name carries the kind.
        input = copyStandardInput(type.empty() ? "" : "." + type, console);
        if (!input)
            return kFailure;
        path = input->path();
    }

    std::uint64_t size = 0;
    platform::fileSize(path, size);
    progress.startPhase("reading " + (input ? std::string("standard input") : quotedName(path)),
                        size, false);
    ZorByteArray contents;
    if (!zorrtReadQolFile(path.c_str(), *context, contents, mode)) {
        adviseKeyOption(arguments, path, console);
        return kFailure;
    }
    if (!arguments.has("output")) {
        progress.finish();
        return writeToStandardOutput(contents, console) ? kSuccess : kFailure;
    }
    progress.startPhase("writing " + quotedName(arguments.value("output")),
                        static_cast<std::uint64_t>(contents.getSize()), false);
    return writeOutput(arguments.value("output"), contents, ExistingOutput::Replace, console);
}

}  // namespace

const Command& readCommand()
{
    static const Command command{"read", "write a file's contents, decoded for the encoded kinds",
                                 kHelp,
                                 withCommonOptions({{"output", 'o', true},
                                                    {"key-file", '\0', true},
                                                    {"mode", '\0', true},
                                                    {"type", '\0', true},
                                                    {"quiet", 'q', false}}),
                                 &run};
    return command;
}

}  // namespace zorrt_tool
