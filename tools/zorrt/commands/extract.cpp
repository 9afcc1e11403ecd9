#include "command.h"

#include "../console.h"
#include "../progress_line.h"
#include "../shown_name.h"
#include "standard_input.h"

#include <zorarchiver.h>
#include <zorrt.h>

#include <map>
#include <memory>

namespace zorrt_tool {
namespace {

const char kHelp[] =
    "Usage: zorrt extract ARCHIVE [-C DEST] [-v] [-q]\n"
    "       zorrt extract - -C DEST [-v] [-q]\n"
    "\n"
    "Extracts a Zor archive (a zip archive) into DEST, which is made when missing. Without\n"
    "-C the archive library chooses: a folder beside the archive, named after it without\n"
    "its extension (pack.zor into pack/). ARCHIVE '-' reads the archive from standard input\n"
    "and needs -C. Entries that would land outside DEST (absolute names, '..', links) are\n"
    "refused and the extraction fails; 'zorrt list' shows them beforehand.\n"
    "\n"
    "The summary (entries and bytes) goes to standard output, errors to standard error. On a\n"
    "terminal, an extraction that takes longer than half a second shows a progress line on\n"
    "standard error.\n"
    "\n"
    "Options:\n"
    "  -C, --directory DEST   extract into DEST\n"
    "  -v, --verbose          also show each entry as the archive library reports it\n"
    "  -q, --quiet            no progress line and no summary; errors are still shown\n"
    "  --lang en|ja           message language\n"
    "  -h, --help             show this help\n";

// The archive library indents its lines about single entries ("  inflating: a.txt"); the
// summary and the errors start at the margin.
bool isEntryLine(const std::string& line) { return !line.empty() && line[0] == ' '; }

// The entry's name as the library's entry lines show it, after "  inflating: ".
std::string entryNameOf(const std::string& line)
{
    const auto colon = line.find(": ");
    std::string name = colon == std::string::npos ? "" : line.substr(colon + 2);
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// The bytes and entries an extraction will write, learnt from the listing, so the progress
// line can say how far it has come.
class ExtractionProgress {
public:
    ExtractionProgress(ProgressLine& progress, const std::string& archive,
                       const std::string& shownArchive, Console& console)
        : progress_(progress)
    {
        std::vector<ZorArchEntry> entries;
        // The extraction reports a damaged archive itself; the listing stays silent.
        console.errors().startCapture();
        listZipEntries(archive.c_str(), entries);
        console.errors().takeCaptured();
        std::uint64_t total = 0;
        std::size_t count = 0;
        for (const ZorArchEntry& entry : entries) {
            if (!entry.refusal.empty())
                continue;
            ++count;
            total += entry.size;
            sizes_[zorcommon::printableName(entry.name)] = entry.size;
        }
        progress_.startPhase("extracting " + shownArchive, total, true, count);
    }

    void entryDone(const std::string& line)
    {
        const auto found = sizes_.find(entryNameOf(line));
        progress_.addEntry(found != sizes_.end() ? found->second : 0);
    }

private:
    ProgressLine& progress_;
    std::map<std::string, std::uint64_t> sizes_;
};

// A filter that sees the progress of this command only: the one left behind outlives it.
class ScopedFilter {
public:
    ScopedFilter(LineChannel& channel, LineChannel::LineFilter after,
                 LineChannel::LineFilter during)
        : channel_(channel), after_(std::move(after))
    {
        channel_.setFilter(std::move(during));
    }
    ~ScopedFilter() { channel_.setFilter(std::move(after_)); }
    ScopedFilter(const ScopedFilter&) = delete;
    ScopedFilter& operator=(const ScopedFilter&) = delete;

private:
    LineChannel& channel_;
    LineChannel::LineFilter after_;
};

// Standard input is copied first, so that the library's messages about the copy can be told
// apart and shown as "standard input".
bool extract(const std::string& archive, const ParsedArguments& arguments, Console& console,
             std::unique_ptr<ExtractionProgress>& progress)
{
    const std::string destination = arguments.value("directory");
    ProgressLine* line = console.progress();
    if (archive == "-") {
        const std::unique_ptr<TemporaryFile> copy = copyStandardInput("", console);
        if (!copy)
            return false;
        if (line != nullptr)
            progress = std::make_unique<ExtractionProgress>(*line, copy->path(), "standard input",
                                                            console);
        return zorrtExtractZor(copy->path().c_str(), destination.c_str());
    }
    if (line != nullptr)
        progress =
            std::make_unique<ExtractionProgress>(*line, archive, quotedName(archive), console);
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

    ProgressLine line(console, showsProgress(arguments));
    std::unique_ptr<ExtractionProgress> progress;
    const bool verbose = arguments.has("verbose");
    const bool quiet = arguments.has("quiet");
    const LineChannel::LineFilter shown = [verbose, quiet](const std::string& text) {
        return isEntryLine(text) ? verbose : !quiet;
    };
    const ScopedFilter filter(console.output(), shown, [&progress, shown](const std::string& text) {
        if (progress && isEntryLine(text))
            progress->entryDone(text);
        return shown(text);
    });

    const std::size_t errorsBefore = console.errorsShown();
    if (extract(archive, arguments, console, progress))
        return kSuccess;
    if (console.errorsShown() == errorsBefore)
        console.error("cannot extract " +
                      (archive == "-" ? "standard input" : quotedName(archive)));
    return kFailure;
}

}  // namespace

const Command& extractCommand()
{
    static const Command command{
        "extract", "extract a Zor archive, from a path or standard input", kHelp,
        withCommonOptions(
            {{"directory", 'C', true}, {"verbose", 'v', false}, {"quiet", 'q', false}}),
        &run};
    return command;
}

}  // namespace zorrt_tool
