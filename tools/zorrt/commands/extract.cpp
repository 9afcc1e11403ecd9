#include "command.h"

#include "../console.h"
#include "../progress_line.h"
#include "../shown_name.h"
#include "standard_input.h"

#include <zorarchiver.h>
#include <zorrt.h>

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

// The archive library's events while it extracts: the totals and each entry for the progress
// line, and which output line is about a single entry (the one right after its event), so
// that -v and -q never depend on the wording of the lines.
class ExtractionEvents {
public:
    typedef boost::function1<void, const ZorArchEvent&> Handler;

    ExtractionEvents(ProgressLine* progress, std::string shownArchive)
        : progress_(progress), shownArchive_(std::move(shownArchive))
    {
        set_zorarchiver_event_handler([this](const ZorArchEvent& event) { take(event); });
    }
    ~ExtractionEvents() { set_zorarchiver_event_handler(Handler()); }
    ExtractionEvents(const ExtractionEvents&) = delete;
    ExtractionEvents& operator=(const ExtractionEvents&) = delete;

    void setArchive(std::string shown) { shownArchive_ = std::move(shown); }

    // Whether the output line being shown is the one about the entry just written.
    bool takeEntryLine()
    {
        const bool entryLine = entryLineNext_;
        entryLineNext_ = false;
        return entryLine;
    }

private:
    void take(const ZorArchEvent& event)
    {
        if (event.kind == ZorArchEvent::Kind::Started) {
            if (progress_ != nullptr)
                progress_->startPhase("extracting " + shownArchive_, event.bytes, true,
                                      static_cast<std::size_t>(event.entries));
            return;
        }
        entryLineNext_ = true;
        if (progress_ != nullptr)
            progress_->addEntry(event.bytes);
    }

    ProgressLine* progress_;
    std::string shownArchive_;
    bool entryLineNext_ = false;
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
             ExtractionEvents& events)
{
    const std::string destination = arguments.value("directory");
    if (archive == "-") {
        const std::unique_ptr<TemporaryFile> copy = copyStandardInput("", console);
        if (!copy)
            return false;
        events.setArchive("standard input");
        return zorrtExtractZor(copy->path().c_str(), destination.c_str());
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

    ProgressLine line(console, showsProgress(arguments));
    ExtractionEvents events(console.progress(), quotedName(archive));
    const bool verbose = arguments.has("verbose");
    const bool quiet = arguments.has("quiet");
    const ScopedFilter filter(
        console.output(), [quiet](const std::string&) { return !quiet; },
        [&events, verbose, quiet](const std::string&) {
            return events.takeEntryLine() ? verbose : !quiet;
        });

    const std::size_t errorsBefore = console.errorsShown();
    if (extract(archive, arguments, console, events))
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
