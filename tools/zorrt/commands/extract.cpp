/*
 * Extracts an archive either to disk or, with --to-stdout, to standard output. check settles which
 * options and operands go together; run then fills an ExtractionRun from the arguments and from
 * the entry choice in the setup, and both ways end in runExtraction, which sees to passwords,
 * calls the archive library and words failures. The standard output way adds a write callback and
 * a final flush, and may swap the patterns for one exact entry name.
 */
#include "command.h"

#include "../console.h"
#include "../password_source.h"
#include "../platform/help_text.h"
#include "extraction_run.h"
#include "output_writing.h"

#include <zorarchiver.h>

#include <cstdio>

namespace zorrt_tool {
namespace {

// A std::string made during static initialisation, since extractRefusals() supplies a part of it.
// extractCommand() reads it, so that must not be called from another source file's static
// initialiser, where this text may not exist yet.
const std::string kHelp =
    "Usage: zorrt extract ARCHIVE [PATTERN...] [-C DEST] [options]\n"
    "       zorrt extract - [PATTERN...] -C DEST [options]\n"
    "       zorrt extract ARCHIVE|- PATTERN... -O [--exclude PATTERN]\n"
    "\n"
    "Extracts a Zor archive (a zip archive) into DEST, which is made when missing. Without\n"
    "-C the archive library chooses: a folder beside the archive, named after it without\n"
    "its extension (pack.zor into pack/). ARCHIVE '-' reads the archive from standard input\n"
    "and needs -C. Entries that would land outside DEST (absolute names, '..', links) are\n"
    "refused and the extraction fails; 'zorrt list' shows them beforehand.\n" +
    std::string(help_text::extractRefusals()) +
    "\n"
    "PATTERNs choose the entries extracted: shell patterns matched against the whole name,\n"
    "where '*' and '?' stay within one folder and '**' crosses folders; a pattern that names\n"
    "a folder takes everything beneath it. A pattern that matches no entry is an error.\n"
    "A name may be given as 'zorrt list' shows it (a\\x80 for the bytes a, 0x80).\n"
    "--charset CHARSET decodes names not marked as UTF-8 (CP932 for Japanese Windows, CP437\n"
    "for DOS); without it they are taken as stored.\n"
    "Every rule judges the name left after --strip-components.\n"
    "With -O, every file entry that the PATTERNs choose goes to standard output in archive\n"
    "order, each checked to its CRC, and nothing to disk; folders and links are passed over.\n"
    "An entry goes out as it is decoded, so bytes already written stay written when its CRC\n"
    "or its data then fails; the error and status 1 say so.\n"
    "A lone NAME without *, ? or [ names one file entry, as stored or as 'zorrt list' shows\n"
    "it; a folder or a link so named is an error.\n"
    "\n"
    "Encrypted entries (ZipCrypto or WinZip AES) need the password: the first line of the\n"
    "file that --password-file or ZORRT_PASSWORD_FILE names, or, when standard input is a\n"
    "terminal, typed there without echo when the first encrypted entry is met. ZipCrypto is\n"
    "weak, broken with little effort; such entries are read all the same, as unzip and 7z\n"
    "read them.\n"
    "\n"
    "The summary (entries and bytes) goes to standard output, errors to standard error. On a\n"
    "terminal, an extraction that takes longer than half a second shows a progress line on\n"
    "standard error.\n";

bool check(const ParsedArguments& arguments, Console&)
{
    passwordFilePath(arguments);  // for its usage error
    if (arguments.has("to-stdout")) {
        // Two operands at least, the archive and one PATTERN: -O with the archive alone is a usage
        // error.
        expectOperands(arguments, 2, kAllOperands, "PATTERN");
        // These three concern files on disk, so they are refused rather than silently ignored.
        // Returning after the loop also lets 'zorrt extract - NAME -O' through without -C.
        for (const char* option : {"directory", "strip-components", "keep-old-files"})
            if (arguments.has(option))
                throw UsageError(std::string("option '--") + option + "' does not go with -O");
        return true;
    }
    expectOperands(arguments, 1, kAllOperands, "ARCHIVE");
    if (arguments.has("directory") && arguments.value("directory").empty())
        throw UsageError("option '-C' needs a folder name");
    // The default folder is named after the archive's path, and standard input has none.
    if (arguments.operands()[0] == "-" && !arguments.has("directory"))
        throw UsageError("extracting standard input ('-') needs -C DEST");
    return true;
}

// -O writes to standard output, which a progress line on the same terminal would garble.
bool progressShown(const ParsedArguments& arguments)
{
    return !arguments.has("to-stdout") && showsProgress(arguments);
}

// A lone NAME without pattern characters names one file entry exactly, as stored first, then
// as 'zorrt list' shows it; a folder or a link named so is an error. Anything else is patterns.
bool namesOneEntry(const ParsedArguments& arguments)
{
    // Two operands are the archive and one NAME: 'pack.zor a.txt' names an entry, while 'pack.zor
    // *.txt' or a further NAME is matched as patterns. With --exclude even a lone NAME counts as a
    // pattern.
    const std::vector<std::string>& operands = arguments.operands();
    return operands.size() == 2 && operands[1].find_first_of("*?[") == std::string::npos &&
           !arguments.has("exclude");
}

int toStandardOutput(const ParsedArguments& arguments, Setup& setup, Console& console)
{
    ExtractionRun run;
    run.archive = arguments.operands()[0];
    run.options = setup.choice;
    run.options.mode = ZorArchOptions::Mode::ToStream;
    if (namesOneEntry(arguments)) {
        // The NAME is to be chosen through entryName, so the patterns copied from the setup's
        // choice must go.
        run.options.patterns.clear();
        run.options.entryName = arguments.operands()[1];
    }
    // Captures console by reference; the run that holds this callback is local and ends before
    // console does.
    run.options.write = [&console](const void* data, std::size_t size) {
        return writeToStandardOutput(data, size, console);
    };
    // Flushed before the run, so that earlier console output does not end up behind the entry
    // bytes.
    console.flush();
    const int status = runExtraction(run, arguments, setup, console);
    // Bytes still in the stdio buffer may fail to go out at this point, for example on a full
    // disk, so even a run that reported success then ends in kFailure.
    if (std::fflush(stdout) != 0) {
        console.error("cannot write to standard output");
        return kFailure;
    }
    return status;
}

int run(const ParsedArguments& arguments, Setup& setup, Console& console)
{
    if (arguments.has("to-stdout"))
        return toStandardOutput(arguments, setup, console);
    ExtractionRun run;
    run.archive = arguments.operands()[0];
    // Decides whether runExtraction hands the library the destination or a null pointer; null
    // leaves the choice of folder to the library.
    run.toDestination = arguments.has("directory");
    run.destination = arguments.value("directory");
    run.options = setup.choice;
    run.options.keepOldFiles = arguments.has("keep-old-files");
    return runExtraction(run, arguments, setup, console);
}

}  // namespace

const Command& extractCommand()
{
    // One name operand, the archive: the PATTERNs after it are passed on as typed. DEST has a kind
    // of its own because a missing destination may have to be made before it can be named to the
    // libraries.
    static const Command command{
        "extract",
        "extract a Zor archive, from a path or standard input",
        kHelp,
        withCommonOptions({
            {"directory", 'C', true, "DEST", "extract into DEST", ArgumentKind::Destination},
            excludeOption(),
            stripComponentsOption(),
            {"keep-old-files", 'k', false, "",
             "never replace an existing file, nor one made meanwhile:\n"
             "each is reported and counted, and the status stays 0"},
            {"to-stdout", 'O', false, "",
             "write every file entry the PATTERNs choose to standard\n"
             "output, in archive order, nothing to disk"},
            passwordFileOption(),
            verboseOption("also show each entry as the archive library reports it"),
            quietOption(true),
            charsetOption(),
        }),
        {KeyUse::None, &progressShown, true, true},
        &check,
        &run,
        1};
    return command;
}

}  // namespace zorrt_tool
