#include "command.h"
#include "output_writing.h"

#include "../console.h"
#include "../crypto_context.h"
#include "../direct_output.h"
#include "../direct_read.h"
#include "../output_file.h"
#include "../platform/file_status.h"
#include "../platform/help_text.h"
#include "../progress_line.h"
#include "../shown_name.h"
#include "../streamed_coding.h"

#include <zorrt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zorrt_tool {
namespace {

const std::string kHelp =
    "Usage: zorrt read FILE [-o OUT] [--key-file KEY] [--mode N] [-q]\n"
    "       zorrt read - [--type EXT] [-o OUT] [--key-file KEY] [--mode N] [-q]\n"
    "\n"
    "Writes the contents of FILE to standard output or to OUT, byte for byte. Files named\n"
    "*.m, *.p and *.auth (any case) are decoded first, with the key of the key file.\n"
    "OUT is written under a temporary name beside it and renamed into place, so a failed\n"
    "read leaves an existing OUT as it was. FILE is copied or decoded into it piece by\n"
    "piece, in small memory at any size; a decoded file is renamed into place only once\n"
    "all of it is verified. " +
    std::string(help_text::readDirectOutputs()) +
    "An empty file counts as a failed\n"
    "read.\n"
    "Standard output, a pipe or a device gets the contents piece by piece too: a plain file\n"
    "as it is read; an encoded one only after a first pass has verified all of it, decoded\n"
    "again as it goes out. When that check fails, it receives nothing at all and the\n"
    "status is 1; a file that changes between the passes is refused the same way.\n"
    "On a terminal, work that takes longer than half a second shows a progress line on\n"
    "standard error: the copy of standard input, the reading of FILE (to standard output,\n"
    "a pipe or a device, the check of an encoded FILE only) and the writing of OUT.\n"
    "\n"
    "FILE '-' reads standard input. Its kind cannot be told from a name, so it is read as\n"
    "stored unless --type names one (m, p or auth: decoded).\n";

bool writeContents(const ZorByteArray& contents, Console& console)
{
    if (!writeToStandardOutput(contents.getData(), static_cast<std::size_t>(contents.getSize()),
                               console))
        return false;
    if (std::fflush(stdout) == 0)
        return true;
    const int error = errno;
    console.error(std::string("cannot write to standard output: ") + std::strerror(error));
    return false;
}

// Done and Failed end the command, and Failed means that any message has already been given.
// NotTried sends run on to the library's read.
enum class Streamed { Done, Failed, NotTried };

Streamed streamedEnd(DirectEnd end)
{
    switch (end) {
    case DirectEnd::Done: return Streamed::Done;
    case DirectEnd::Failed: return Streamed::Failed;
    case DirectEnd::Empty: break;
    }
    return Streamed::NotTried;
}

// To an output that gets the bytes as they come: nothing of an encoded file before all of it
// is verified. The progress line stops before the first byte goes out, which may be to the
// terminal it is drawn on.
Streamed readToDirect(std::FILE* file, const std::string& shown, ZorContext* context,
                      DirectOutput& output, std::uint64_t size, ProgressLine& progress,
                      Console& console)
{
    if (context == nullptr) {
        progress.finish();
        return streamedEnd(copyToDirect(file, shown, output, {}, console));
    }
    progress.startPhase("checking " + shown, size, true);
    const auto checked = [&progress](std::size_t piece) {
        if (piece != 0)
            progress.addBytes(piece);
    };
    const DirectEnd end = decodeToDirect(*context, file, shown, output, checked, console);
    progress.finish();
    return streamedEnd(end);
}

// Into a staged OUT: output changes only once every byte is in place (and, decoded, verified).
Streamed readToStaged(std::FILE* file, const std::string& shown, ZorContext* context,
                      const std::string& output, StagedOutput& staged, std::uint64_t size,
                      ProgressLine& progress, Console& console)
{
    progress.startPhase("reading " + shown, size, true);
    std::uint64_t bytes = 0;
    const auto read = [&](std::size_t piece) {
        progress.addBytes(piece);
        if (context == nullptr)
            bytes += piece;
    };
    if (context != nullptr) {
        const CodingEnd end =
            decodeStreamed(*context, file, shown.c_str(), staged, read, bytes, console);
        if (end == CodingEnd::Refused)
            console.error("cannot decode " + shown + "; " + quotedName(output) +
                          " is left as it was");
        if (end != CodingEnd::Done)
            return Streamed::Failed;
    } else if (!staged.copyFrom(file, read)) {
        console.error(staged.error());
        return Streamed::Failed;
    }
    if (bytes == 0)
        return Streamed::NotTried;
    progress.startPhase("writing " + quotedName(output), 0, false);
    if (staged.commit())
        return Streamed::Done;
    console.error(staged.error());
    return Streamed::Failed;
}

// Reads the regular file path into output ("" for standard output) piece by piece, decoding it
// with context when given: memory stays small at any size. NotTried, with nothing changed and
// nothing said, when the library's read must do the work or report why it cannot: an input
// that cannot be opened, no regular file, an empty file or result.
Streamed readStreamed(const std::string& path, const std::string& shown, ZorContext* context,
                      const std::string& output, ProgressLine& progress, Console& console)
{
    std::uint64_t size = 0;
    if (!platform::fileSize(path, size) || size == 0)
        return Streamed::NotTried;
    zorcommon::SystemError unopened;  // the whole read that follows says why
    std::unique_ptr<std::FILE, platform::FileCloser> file(platform::openForReading(path, unopened));
    if (!file)
        return Streamed::NotTried;
    if (output.empty()) {
        DirectOutput direct("", "");
        return readToDirect(file.get(), shown, context, direct, size, progress, console);
    }
    StagedOutput staged(output, ExistingOutput::Replace);
    if (staged.state() == StagedOutput::State::Direct) {
        DirectOutput direct(output, staged.target());
        return readToDirect(file.get(), shown, context, direct, size, progress, console);
    }
    if (staged.state() == StagedOutput::State::Failed) {
        console.error(staged.error());
        return Streamed::Failed;
    }
    return readToStaged(file.get(), shown, context, output, staged, size, progress, console);
}

// OUT, or "" for standard output: without -o and with '-o -'.
std::string outputOf(const ParsedArguments& arguments)
{
    const std::string output = arguments.value("output");
    return output == "-" ? "" : output;
}

bool check(const ParsedArguments& arguments, Console&)
{
    expectOperands(arguments, 1, 1, "FILE");
    // The number is thrown away; the call is made for its usage error, and run parses the value
    // again.
    parseInteger(arguments.value("mode", "0"), "--mode");
    const std::string type = arguments.value("type");
    if (arguments.has("type") && arguments.operands()[0] != "-")
        throw UsageError("--type is for standard input ('-'); a file's name tells its kind");
    if (arguments.has("output") && arguments.value("output").empty())
        throw UsageError("option '-o' needs a file name");
    // A '/' cannot belong to an extension: within a file name it would begin another path
    // component. Without --type the string is empty and passes.
    if (type.find('/') != std::string::npos)
        throw UsageError("--type needs an extension such as m, not " + quotedName(type));
    return true;
}

int run(const ParsedArguments& arguments, Setup& setup, Console& console)
{
    const int mode = parseInteger(arguments.value("mode", "0"), "--mode");
    const std::unique_ptr<TemporaryFile>& input = setup.input;
    const std::string path = input ? input->path() : arguments.operands()[0];
    ZorContext& context = *setup.context;
    ProgressLine& progress = *setup.progress;

    const std::string shown = input ? std::string("standard input") : quotedName(path);
    const std::string output = outputOf(arguments);
    // Only a key and the default mode decode piece by piece; the library's read reports the
    // other cases in its own words.
    const bool encoded = isDecodedKind(path);
    if (!encoded || (mode == 0 && !keyFilePath(arguments).empty())) {
        const Streamed streamed =
            readStreamed(path, shown, encoded ? &context : nullptr, output, progress, console);
        if (streamed != Streamed::NotTried)
            return streamed == Streamed::Done ? kSuccess : kFailure;
    }

    std::uint64_t size = 0;
    platform::fileSize(path, size);
    progress.startPhase("reading " + shown, size, false);
    ZorByteArray contents;
    if (!zorrtReadQolFile(path.c_str(), context, contents, mode)) {
        adviseKeyOption(arguments, path, console);
        return kFailure;
    }
    if (output.empty()) {
        progress.finish();
        return writeContents(contents, console) ? kSuccess : kFailure;
    }
    progress.startPhase("writing " + quotedName(output),
                        static_cast<std::uint64_t>(contents.getSize()), false);
    return writeOutput(output, contents, ExistingOutput::Replace, console);
}

}  // namespace

const Command& readCommand()
{
    static const Command command{
        "read",
        "write a file's contents, decoded for the encoded kinds",
        kHelp,
        withCommonOptions(
            {{"output", 'o', true, "OUT", "write to OUT ('-', as without -o: standard output)",
              ArgumentKind::Name},
             {"key-file", '\0', true, "KEY", help_text::readKeyFile(), ArgumentKind::Name},
             {"mode", '\0', true, "N", "decoding mode (default 0)"},
             {"type", '\0', true, "EXT",
              "with FILE '-': read standard input as a file named *.EXT"},
             quietOption(false)}),
        {KeyUse::IfGiven, &showsProgress, true},
        &check,
        &run,
        1};
    return command;
}

}  // namespace zorrt_tool
