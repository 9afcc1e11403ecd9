#include "command.h"

#include "../password_source.h"
#include "extraction_run.h"

namespace zorrt_tool {
namespace {

const char kHelp[] =
    "Usage: zorrt test ARCHIVE [PATTERN...] [--exclude PATTERN] [options]\n"
    "       zorrt test - [PATTERN...] [--exclude PATTERN] [options]\n"
    "\n"
    "Checks a Zor archive (a zip archive) as extraction would, writing nothing: its layout,\n"
    "every rule extraction applies to names, links and types, and the data of every entry,\n"
    "read whole and held to its CRC and size. ARCHIVE '-' reads standard input. PATTERNs\n"
    "and --exclude choose the entries tested, as 'zorrt extract' chooses them; a pattern\n"
    "that matches no entry is an error.\n"
    "\n"
    "Encrypted entries (ZipCrypto or WinZip AES) need the password: the first line of the\n"
    "file that --password-file or ZORRT_PASSWORD_FILE names, or, when standard input is a\n"
    "terminal, typed there without echo when the first encrypted entry is met. ZipCrypto is\n"
    "weak, broken with little effort; such entries are read all the same, as unzip and 7z\n"
    "read them.\n"
    "\n"
    "Each damaged or refused entry gives one line on standard error; the summary goes to\n"
    "standard output. The status is 0 only when extracting the archive would succeed\n"
    "completely.\n";

bool check(const ParsedArguments& arguments, Console&)
{
    expectOperands(arguments, 1, kAllOperands, "ARCHIVE");
    passwordFilePath(arguments);  // for its usage error
    return true;
}

int run(const ParsedArguments& arguments, Setup& setup, Console& console)
{
    ExtractionRun run;
    run.archive = arguments.operands()[0];
    run.options = setup.choice;
    run.options.mode = ZorArchOptions::Mode::Test;
    run.phase = "testing";
    run.failure = "test";
    return runExtraction(run, arguments, setup, console);
}

}  // namespace

const Command& testCommand()
{
    static const Command command{
        "test",
        "check every entry of a Zor archive as extraction would, writing nothing",
        kHelp,
        withCommonOptions({excludeOption(), passwordFileOption(),
                           verboseOption("also show each entry that passed"), quietOption(true),
                           charsetOption()}),
        {KeyUse::None, &showsProgress, true, true},
        &check,
        &run,
        1};
    return command;
}

}  // namespace zorrt_tool
