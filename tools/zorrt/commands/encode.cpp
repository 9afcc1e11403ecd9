#include "command.h"

#include "../console.h"
#include "../crypto_context.h"
#include "../output_file.h"
#include "../platform.h"
#include "../progress_line.h"
#include "../shown_name.h"

#include <zorrt.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace zorrt_tool {
namespace {

const char kHelp[] =
    "Usage: zorrt encode IN -o OUT [--key-file KEY] [--force] [-q]\n"
    "\n"
    "Writes IN as an encoded file OUT, with the key of the key file; 'zorrt read' decodes\n"
    "it again when OUT is named *.m, *.p or *.auth. IN '-' reads standard input. An\n"
    "existing OUT is kept unless --force is given; OUT is written under a temporary name\n"
    "and renamed into place. On a terminal, work that takes longer than half a second shows\n"
    "a progress line on standard error: the reading of IN, the encoding (timed only) and\n"
    "the writing of OUT.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT   the encoded file to write\n"
    "  --key-file KEY     key file (default: $ZORRT_KEY_FILE; one of them is needed)\n"
    "  -f, --force        replace an existing OUT\n"
    "  -q, --quiet        no progress line\n"
    "  --lang en|ja       message language\n"
    "  -h, --help         show this help\n";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool readWhole(const std::string& path, std::string& contents, Console& console)
{
    std::unique_ptr<std::FILE, FileCloser> file;
    if (path != "-") {
        file.reset(platform::openFile(path, "rb"));
        if (!file) {
            const int error = errno;
            console.error("cannot open " + quotedName(path) + ": " + platform::errorText(error));
            return false;
        }
    }
    std::FILE* in = file ? file.get() : stdin;
    ProgressLine* progress = console.progress();
    std::uint64_t size = 0;
    if (progress != nullptr)
        progress->startPhase("reading " + (path == "-" ? "standard input" : quotedName(path)),
                             path != "-" && platform::fileSize(path, size) ? size : 0, true);
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        contents.append(buffer, got);
        if (progress != nullptr)
            progress->addBytes(got);
    }
    if (std::ferror(in)) {
        console.error("cannot read " + quotedName(path));
        return false;
    }
    return true;
}

int run(const ParsedArguments& arguments, Console& console)
{
    expectOperands(arguments, 1, 1, "IN");
    if (!arguments.has("output") || arguments.value("output").empty())
        throw UsageError("missing -o OUT");
    const std::string keyFile = keyFilePath(arguments);
    if (keyFile.empty())
        throw UsageError("missing key: give --key-file KEY or set ZORRT_KEY_FILE");
    const std::string output = arguments.value("output");
    const auto existing = arguments.has("force") ? ExistingOutput::Replace : ExistingOutput::Keep;
    if (existing == ExistingOutput::Keep && pathExists(output)) {
        console.error(quotedName(output) + " exists; give --force to overwrite it");
        return kFailure;
    }

    ContextPointer context = contextFromKeyFile(keyFile, console);
    if (!context)
        return kFailure;
    ProgressLine progress(console, showsProgress(arguments));
    std::string clear;
    if (!readWhole(arguments.operands()[0], clear, console))
        return kFailure;
    progress.startPhase("encoding", clear.size(), false);
    ZorByteArray encoded;
    if (!zorrtcryptoEncode(*context, reinterpret_cast<const unsigned char*>(clear.data()),
                           clear.size(), encoded))
        return kFailure;

    progress.startPhase("writing " + quotedName(output),
                        static_cast<std::uint64_t>(encoded.getSize()), false);
    return writeOutput(output, encoded, existing, console);
}

}  // namespace

const Command& encodeCommand()
{
    static const Command command{"encode", "write a file in the encoded format", kHelp,
                                 withCommonOptions({{"output", 'o', true},
                                                    {"key-file", '\0', true},
                                                    {"force", 'f', false},
                                                    {"quiet", 'q', false}}),
                                 &run};
    return command;
}

}  // namespace zorrt_tool
