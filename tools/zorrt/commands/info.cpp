#include "command.h"

#include "../console.h"
#include "../platform/file_status.h"
#include "../shown_name.h"

#include <zorrt.h>

namespace zorrt_tool {
namespace {

const char kHelp[] =
    "Usage: zorrt info FILE...\n"
    "\n"
    "Prints the version banner of each encoded file (*.m, *.p, *.qol; the case matters).\n"
    "The banner goes to standard output, and so does the notice for a file of another\n"
    "kind, which carries no version information (status 0). A file that does not exist,\n"
    "cannot be opened or holds no valid version header is reported on standard error\n"
    "(status 1); the other files are still shown.\n";

// The library prints the banner on its error channel; here it is the command's data, so the
// text of a successful call goes to standard output.
bool check(const ParsedArguments& arguments, Console&)
{
    expectOperands(arguments, 1, kAllOperands, "FILE");
    for (const auto& path : arguments.operands())
        if (path == "-")
            throw UsageError("info needs file names: the kind of a file is told by its name");
    return true;
}

int run(const ParsedArguments& arguments, Setup&, Console& console)
{
    int status = kSuccess;
    for (const auto& path : arguments.operands()) {
        // The library judges a name by its kind first, so a missing notes.txt would draw the
        // notice for a plain file and status 0.
        if (platform::fileKind(path) == platform::FileKind::Missing) {
            console.error("cannot open " + quotedName(path) + ": no such file");
            status = kFailure;
            continue;
        }
        console.errors().startCapture();
        const bool shown = zorrtPrintQolFileInfo(path.c_str());
        const std::string text = console.errors().takeCaptured();
        (shown ? console.output() : console.errors()).receive(text.c_str());
        if (!shown)
            status = kFailure;
    }
    return status;
}

}  // namespace

const Command& infoCommand()
{
    static const Command command{
        "info", "print the version banner of encoded files (on standard output)",
        kHelp,  withCommonOptions({}),
        {},     &check,
        &run,   kAllOperands};
    return command;
}

}  // namespace zorrt_tool
