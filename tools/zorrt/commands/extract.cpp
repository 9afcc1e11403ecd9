#include "command.h"

#include "../console.h"
#include "../shown_name.h"
#include "standard_input.h"

#include <zorrt.h>

#include <memory>

namespace zorrt_tool {
namespace {

const char kHelp[] =
    "Usage: zorrt extract ARCHIVE [-C DEST] [-v]\n"
    "       zorrt extract - -C DEST [-v]\n"
    "\n"
    "Extracts a Zor archive (a zip archive) into DEST, which is made when missing. Without\n"
    "-C the archive library chooses: a folder beside the archive, named after it without\n"
    "its extension (pack.zor into pack/). ARCHIVE '-' reads the archive from standard input\n"
    "and needs -C. Entries that would land outside DEST (absolute names, '..', links) are\n"
    "refused and the extraction fails.\n"
    "\n"
    "The summary (entries and bytes) goes to standard output, errors to standard error.\n"
    "\n"
    "Options:\n"
    "  -C, --directory DEST   extract into DEST\n"
    "  -v, --verbose          also show each entry as the archive library reports it\n"
    "  --lang en|ja           message language\n"
    "  -h, --help             show this help\n";

// The archive library indents its lines about single entries ("  inflating: a.txt"); the
// summary and the errors start at the margin.
bool isEntryLine(const std::string& line) { return !line.empty() && line[0] == ' '; }

// Standard input is copied first, so that the library's messages about the copy can be told
// apart and shown as "standard input".
bool extract(const std::string& archive, const ParsedArguments& arguments, Console& console)
{
    const std::string destination = arguments.value("directory");
    if (archive == "-") {
        const std::unique_ptr<TemporaryFile> copy = copyStandardInput("", console);
        return copy && zorrtExtractZor(copy->path().c_str(), destination.c_str());
    }
    if (!arguments.has("directory"))
        return zorrtExtractZor(archive.c_str());
    return zorrtExtractZor(archive.c_str(), destination.c_str());
}

int run(const ParsedArguments& arguments, Console& console)
{
    expectOperands(arguments, 1, 1, "ARCHIVE");
    const std::string archive = arguments.operands()[0];
    if (arguments.has("directory") && arguments.value("directory").empty())
        throw UsageError("option '-C' needs a folder name");
    if (archive == "-" && !arguments.has("directory"))
        throw UsageError("extracting standard input ('-') needs -C DEST");
    if (!arguments.has("verbose"))
        console.output().setFilter([](const std::string& line) { return !isEntryLine(line); });

    const std::size_t errorsBefore = console.errorsShown();
    if (extract(archive, arguments, console))
        return kSuccess;
    if (console.errorsShown() == errorsBefore)
        console.error("cannot extract " + (archive == "-" ? "standard input" : quoted(archive)));
    return kFailure;
}

}  // namespace

const Command& extractCommand()
{
    static const Command command{
        "extract", "extract a Zor archive, from a path or standard input", kHelp,
        withCommonOptions({{"directory", 'C', true}, {"verbose", 'v', false}}), &run};
    return command;
}

}  // namespace zorrt_tool
