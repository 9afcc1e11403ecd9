#include "extraction_run.h"

#include "../console.h"
#include "../password_source.h"
#include "../progress_line.h"
#include "../shown_name.h"

#include <algorithm>

namespace zorrt_tool {
namespace {

// The archive library's events while it extracts: the totals and each entry for the progress
// line, and which output line is about a single entry (the one right after its event), so
// that -v and -q never depend on the wording of the lines.
class ExtractionEvents {
public:
    typedef boost::function1<void, const ZorArchEvent&> Handler;

    ExtractionEvents(ProgressLine* progress, std::string phase)
        : progress_(progress), phase_(std::move(phase))
    {
        set_zorarchiver_event_handler([this](const ZorArchEvent& event) { take(event); });
    }
    ~ExtractionEvents() { set_zorarchiver_event_handler(Handler()); }
    ExtractionEvents(const ExtractionEvents&) = delete;
    ExtractionEvents& operator=(const ExtractionEvents&) = delete;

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
                progress_->startPhase(phase_, event.bytes, true,
                                      static_cast<std::size_t>(event.entries));
            return;
        }
        entryLineNext_ = true;
        if (progress_ != nullptr)
            progress_->addEntry(event.bytes);
    }

    ProgressLine* progress_;
    std::string phase_;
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

// The library's run, with the progress line, -v and -q following its events.
bool extract(const ExtractionRun& run, const std::string& archive, const ZorArchOptions& options,
             const ParsedArguments& arguments, Console& console)
{
    const std::string shown = run.archive == "-" ? "standard input" : quotedName(run.archive);
    ExtractionEvents events(console.progress(), std::string(run.phase) + " " + shown);
    const bool verbose = arguments.has("verbose");
    const bool quiet = arguments.has("quiet");
    const ScopedFilter filter(
        console.output(), [quiet](const std::string&) { return !quiet; },
        [&events, verbose, quiet](const std::string&) {
            return events.takeEntryLine() ? verbose : !quiet;
        });
    return zorarchiverExtract(archive.c_str(),
                              run.toDestination ? run.destination.c_str() : nullptr, options) == 0;
}

// An entry's name as ToStream matches it: a leading "./" and a trailing '/' do not count.
std::string streamedName(std::string name)
{
    if (name.compare(0, 2, "./") == 0)
        name.erase(0, 2);
    if (!name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}

// After a run that had no password: when an entry it chose is encrypted, says how to give one
// (the library's message only says that there was none). The listing itself stays silent:
// whatever is wrong with the archive has been said.
void advisePasswordOption(const std::string& archive, ZorArchOptions options, Console& console)
{
    options.password.clear();
    ZorArchListing listing;
    {
        const ScopedFilter silent(console.errors(), LineChannel::LineFilter(),
                                  [](const std::string&) { return false; });
        listZipArchive(archive.c_str(), options, listing);
    }
    const bool oneName =
        options.mode == ZorArchOptions::Mode::ToStream && !options.entryName.empty();
    const bool encrypted =
        std::any_of(listing.entries.begin(), listing.entries.end(), [&](const ZorArchEntry& e) {
            return e.encryption != ZorArchEntry::Encryption::None &&
                   (!oneName || streamedName(e.name) == streamedName(options.entryName));
        });
    if (encrypted)
        console.error(
            "to read encrypted entries, give the password file with --password-file FILE or "
            "ZORRT_PASSWORD_FILE=FILE");
}

}  // namespace

int runExtraction(const ExtractionRun& run, const ParsedArguments& arguments, Setup& setup,
                  Console& console)
{
    const std::string shown = run.archive == "-" ? "standard input" : quotedName(run.archive);
    PasswordSource passwords;
    if (!passwords.prepare(arguments, run.archive == "-", console))
        return kFailure;
    ZorArchOptions options = run.options;
    options.password = passwords.asker(shown, console.progress());
    // Standard input was copied first (by the setup), so that the library's messages about the
    // copy can be told apart and shown as "standard input".
    const std::string archive = setup.input ? setup.input->path() : run.archive;

    const std::size_t errorsBefore = console.errorsShown();
    const bool extracted = extract(run, archive, options, arguments, console);
    passwords.wipe();
    passwords.reportTyping(console);
    if (extracted)
        return kSuccess;
    const bool nothingSaid = console.errorsShown() == errorsBefore;
    if (!passwords.given())
        advisePasswordOption(archive, options, console);
    if (nothingSaid)
        console.error(std::string("cannot ") + run.failure + " " + shown);
    return kFailure;
}

}  // namespace zorrt_tool
