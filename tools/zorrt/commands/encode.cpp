/*
 * Encodes one input into one output with the key held by the setup's context. check turns away bad
 * arguments and an existing output first; run then opens the input, stages the output and picks
 * one of two paths. A staged output is fed piece by piece through encodeStreamed and takes its
 * final name at commit, which is reached once the coding is done and at least one byte was read. A
 * direct output goes to encodeWhole, which holds the whole input and its encoding in memory before
 * it writes.
 */
#include "command.h"
#include "output_writing.h"

#include "../console.h"
#include "../crypto_context.h"
#include "../output_file.h"
#include "../platform/file_status.h"
#include "../platform/help_text.h"
#include "../progress_line.h"
#include "../shown_name.h"
#include "../streamed_coding.h"

#include <zorrt.h>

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
    "and renamed into place. IN is encoded piece by piece as it is read, so memory stays\n"
    "small at any size. OUT '-' is standard output; it, a FIFO or a device is written\n"
    "whole once IN is read. An empty IN is refused: reading refuses empty contents, so its\n"
    "encoded file could not be read back. On a terminal, work that takes longer than half\n"
    "a second shows a progress line on standard error: the reading and encoding of IN,\n"
    "then the flush of OUT to disk (timed only).\n";

std::string shownInput(const std::string& path)
{
    return path == "-" ? "standard input" : quotedName(path);
}

// Reading refuses empty contents, so an encoded empty file could never be read back.
int refuseEmpty(const std::string& path, Console& console)
{
    console.error(shownInput(path) +
                  " is empty: an encoded empty file could not be read back, so none is written");
    return kFailure;
}

// For an output that is a FIFO or a device, which is written to whole, never staged.
int encodeWhole(ZorContext& context, std::FILE* in, const std::string& path,
                const std::string& output, ExistingOutput existing, Console& console)
{
    std::string clear;
    char buffer[1 << 16];
    // fread returns 0 at the end of the input and on an error alike, so ferror below has to tell
    // them apart. A short read, say 100 bytes of the 65536 asked for, is appended as it is and the
    // loop goes on.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        clear.append(buffer, got);
    if (std::ferror(in)) {
        console.error("cannot read " + shownInput(path));
        return kFailure;
    }
    // Tested before anything is written, so an empty input leaves the output untouched.
    if (clear.empty())
        return refuseEmpty(path, console);
    ZorByteArray encoded;
    if (!zorrtcryptoEncode(context, reinterpret_cast<const unsigned char*>(clear.data()),
                           clear.size(), encoded))
        return kFailure;
    return writeOutput(output, encoded, existing, console);
}

ExistingOutput existingOutput(const ParsedArguments& arguments)
{
    return arguments.has("force") ? ExistingOutput::Replace : ExistingOutput::Keep;
}

// An existing OUT is refused before the key is even read.
bool check(const ParsedArguments& arguments, Console& console)
{
    expectOperands(arguments, 1, 1, "IN");
    if (!arguments.has("output") || arguments.value("output").empty())
        throw UsageError("missing -o OUT");
    if (keyFilePath(arguments).empty())
        throw UsageError("missing key: give --key-file KEY or set ZORRT_KEY_FILE");
    const std::string output = arguments.value("output");
    // An output that isOwnStream accepts skips the existence test and needs no --force. A refusal
    // here returns false after its own message, whereas bad usage above throws.
    if (existingOutput(arguments) == ExistingOutput::Keep && !isOwnStream(output) &&
        pathExists(output)) {
        console.error(quotedName(output) + " exists; give --force to overwrite it");
        return false;
    }
    return true;
}

int run(const ParsedArguments& arguments, Setup& setup, Console& console)
{
    const std::string output = arguments.value("output");
    const ExistingOutput existing = existingOutput(arguments);
    ZorContext& context = *setup.context;
    ProgressLine& progress = *setup.progress;
    const std::string& input = arguments.operands()[0];
    // Owns a file opened here; for '-' it stays null and stdin is used, which is therefore not
    // closed.
    std::unique_ptr<std::FILE, platform::FileCloser> file;
    if (input != "-") {
        zorcommon::SystemError error;
        file.reset(platform::openForReading(input, error));
        if (!file) {
            console.error("cannot open " + quotedName(input) + ": " + error.text);
            return kFailure;
        }
    }
    // Made after the input has opened, so an IN that cannot be opened leaves the output side
    // untouched.
    StagedOutput staged(output, existing);
    if (staged.state() == StagedOutput::State::Failed) {
        console.error(staged.error());
        return kFailure;
    }
    std::FILE* in = file ? file.get() : stdin;
    if (staged.state() == StagedOutput::State::Direct)
        return encodeWhole(context, in, input, output, existing, console);

    std::uint64_t size = 0;
    // A total of 0 stands for a size that is not known: standard input, or a file whose size
    // cannot be told.
    progress.startPhase("reading " + shownInput(input),
                        input != "-" && platform::fileSize(input, size) ? size : 0, true);
    std::uint64_t clearBytes = 0;
    const auto read = [&progress, &clearBytes](std::size_t bytes) {
        progress.addBytes(bytes);
        clearBytes += bytes;
    };
    if (encodeStreamed(context, in, shownInput(input).c_str(), staged, read, console) !=
        CodingEnd::Done)
        return kFailure;
    // Judged by the bytes read, since the size is not known for standard input. Returning before
    // commit keeps the encoding of nothing from being renamed into place.
    if (clearBytes == 0)
        return refuseEmpty(input, console);
    progress.startPhase("writing " + quotedName(output), 0, false);
    if (staged.commit())
        return kSuccess;
    console.error(staged.error());
    return kFailure;
}

}  // namespace

const Command& encodeCommand()
{
    // Built on the first call and shared by later ones. The closing 1 is the count of name
    // operands, so IN is spelled for the libraries, like the values of --output and --key-file.
    static const Command command{
        "encode",
        "write a file in the encoded format",
        kHelp,
        withCommonOptions(
            {{"output", 'o', true, "OUT", "the encoded file to write ('-': standard output)",
              ArgumentKind::Name},
             {"key-file", '\0', true, "KEY", help_text::encodeKeyFile(), ArgumentKind::Name},
             {"force", 'f', false, "", "replace an existing OUT"},
             quietOption(false)}),
        {KeyUse::Required, &showsProgress, false},
        &check,
        &run,
        1};
    return command;
}

}  // namespace zorrt_tool
