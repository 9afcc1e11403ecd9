#include "extraction.h"
#include "caller_paths.h"
#include "checked_data.h"
#include "write_failures.h"

#include "channels.h"
#include "events.h"
#include "plan.h"

#include <printable_name.h>

#include <plural.h>
#include <algorithm>

namespace zorarchiver {

using zorcommon::plural;
namespace {

using zorcommon::printableName;
using zorcommon::quotedName;

}  // namespace

Extraction::Extraction(const std::string& archivePath, const std::string& destination,
                       const DestinationOptions& options, const ZorArchOptions& choices)
    : archive_(archivePath), destination_(destination), options_(options), choices_(choices)
{
}

Extraction::~Extraction() = default;

// Counts as well as reports: errors_ later turns the result non-zero, so a message sent straight
// to channels() would leave the run looking successful.
void Extraction::fail(const std::string& reason)
{
    ++errors_;
    channels().error(archive_, reason);
}

// Leaves root_ null on failure, after one message that says why.
bool Extraction::openDestination()
{
    RootFailure failure;
    root_ = DestinationRoot::open(destination_, failure, options_);
    if (!root_)
        // Messages are UTF-8; the path is in the caller's encoding (ANSI on Windows).
        fail(printableName(failure.describe(givenPathText(destination_))));
    return root_ != nullptr;
}

int Extraction::run(const ArchiveEntries& archive, const Password* password)
{
    if (!archive.unreadable().empty()) {
        fail(archive.unreadableReason());
        return 1;
    }
    if (!archive.refusal().empty()) {
        fail(archive.refusal());
        return 1;
    }
    for (const std::string& damage : archive.damage())
        fail(damage);
    if (choices_.mode == ZorArchOptions::Mode::ToStream)
        return writeOut(archive, password);
    const bool writes = choices_.mode == ZorArchOptions::Mode::Extract;
    // An archive without entries still makes its destination, unless it is damaged.
    if ((archive.count() == 0 && errors_ != 0) || (writes && !openDestination()))
        return 1;
    Selection selection(choices_);
    const Plan plan = planOf(archive, selection, password);
    ZorArchEvent started;
    started.entries = plan.acceptedEntries;
    started.bytes = plan.declaredBytes;
    reportEvent(started);
    EntryWriter writer(archive, root_.get(), choices_.keepOldFiles);
    WriteTotals totals;
    std::vector<FolderToFinish> folders;
    writeEntries(archive, plan, writer, archive_, totals, folders);
    reportUnmatched(selection);
    totals.errors += errors_;
    errors_ = 0;
    finishFolders(folders);
    totals.errors += errors_;
    reportOutput(summary(totals));
    // Files kept by keepOldFiles are what was asked for, as with bsdtar -k and unzip -n.
    return totals.errors != 0 ? 1 : 0;
}

void Extraction::reportUnmatched(const Selection& selection)
{
    for (const std::string& pattern : selection.unmatched())
        fail("the pattern " + quotedName(pattern) + " matched no entry");
}

namespace {

enum class Streamed { Done, Failed, WriterFailed };

// The data of the file entry at index to write, checked to its end; after a message otherwise.
Streamed streamEntry(Extraction& run, const ZorArchOptions& choices, EntryData& data,
                     std::size_t index, const Entry& entry)
{
    CheckedData checked(data);
    if (!checked.open(index, entry)) {
        run.fail(checked.failure());
        return Streamed::Failed;
    }
    for (;;) {
        const void* piece = nullptr;
        std::size_t size = 0;
        switch (checked.next(piece, size)) {
        case CheckedData::Piece::End: return Streamed::Done;
        case CheckedData::Piece::Failed: run.fail(checked.failure()); return Streamed::Failed;
        case CheckedData::Piece::Data: break;
        }
        if (!choices.write || !choices.write(piece, size)) {
            run.fail("entry " + quotedName(entry.name) + " cannot be written out");
            return Streamed::WriterFailed;
        }
    }
}

// Every file entry that the patterns choose, in archive order, as bsdtar -O and unzip -p give
// them: folders and links hold no data and are passed over, but choosing nothing else fails.
void streamChosen(Extraction& run, const ZorArchOptions& choices, const ArchiveEntries& archive,
                  Selection& selection, const Password* password)
{
    const Plan plan = planOf(archive, selection, password);
    std::unique_ptr<EntryData> data = archive.data();
    bool anyFile = false;
    for (std::size_t i = 0; i < archive.count(); ++i) {
        if (plan.verdicts.kind(i) == Verdict::Kind::Skip)
            continue;
        const Entry entry = archive.entryWithoutTarget(i);
        const Verdict verdict = plan.verdicts.at(i, entry.name);
        if (entry.type == EntryType::Folder || entry.type == EntryType::SymbolicLink)
            continue;
        anyFile = true;
        if (verdict.kind != Verdict::Kind::Accept)
            run.fail(verdict.message(entry.name));
        else if (streamEntry(run, choices, *data, i, entry) == Streamed::WriterFailed)
            return;
    }
    if (!anyFile && selection.unmatched().empty())
        run.fail("the patterns choose no file entry to write out");
}

}  // namespace

// The one file entry named, to the caller's writer: judged as extraction judges it, its data
// checked to the end. Of several entries of the name, the last, as extraction leaves it.
// Without a name, every file entry the patterns choose.
int Extraction::writeOut(const ArchiveEntries& archive, const Password* password)
{
    if (choices_.entryName.empty()) {
        Selection selection(choices_);
        streamChosen(*this, choices_, archive, selection, password);
        reportUnmatched(selection);
        return errors_ != 0 ? 1 : 0;
    }
    Selection everything;
    const Plan plan = planOf(archive, everything, password);
    std::unique_ptr<EntryData> data = archive.data();
    std::size_t index = archive.count();
    for (const std::string& wanted : namesMeantBy(choices_.entryName)) {
        for (std::size_t i = 0; i < archive.count(); ++i)
            if (matchingName(archive.entryWithoutTarget(i).name) == wanted)
                index = i;
        if (index != archive.count())
            break;
    }
    if (index == archive.count()) {
        fail("it has no entry named " + quotedName(choices_.entryName));
        return 1;
    }
    const Entry entry = archive.entryWithoutTarget(index);
    const Verdict verdict = plan.verdicts.at(index, entry.name);
    const std::string shown = "entry " + quotedName(entry.name);
    if (entry.type == EntryType::Folder) {
        fail(shown + " is a folder, not a file");
        return 1;
    }
    if (entry.type == EntryType::SymbolicLink) {
        fail(shown + " is a symbolic link, not a file");
        return 1;
    }
    if (verdict.kind != Verdict::Kind::Accept) {
        fail(verdict.message(entry.name));
        return 1;
    }
    return streamEntry(*this, choices_, *data, index, entry) == Streamed::Done && errors_ == 0 ? 0
                                                                                               : 1;
}

// Inner folders first, so that finishing one never touches the times of one already finished.
void Extraction::finishFolders(std::vector<FolderToFinish>& folders)
{
    std::sort(folders.begin(), folders.end(),
              [](const FolderToFinish& a, const FolderToFinish& b) { return a.name > b.name; });
    for (const FolderToFinish& folder : folders) {
        const WriteFailure failure = root_->finishFolder(folder.name, folder.mode, folder.times);
        if (!failure)
            continue;
        fail(writeFailureMessage(folder.name + "/", failure, DestinationStep::FinishFolder));
    }
}

// "3 entries, 12345 bytes", and after a failure what was still written, so it never reads
// like success.
std::string Extraction::summary(const WriteTotals& totals) const
{
    std::string text =
        plural(totals.entries, " entry, ", " entries, ") + plural(totals.bytes, " byte", " bytes");
    if (choices_.mode == ZorArchOptions::Mode::Test)
        text += " tested";
    if (totals.kept != 0)
        text += "; " + plural(totals.kept, " existing file kept", " existing files kept");
    // A test of 3 entries and 12 bytes with 1 error reads "3 entries, 12 bytes tested; 1 error:
    // extraction would fail"; an extraction ends with "; incomplete: 1 error".
    if (totals.errors != 0 && choices_.mode == ZorArchOptions::Mode::Test)
        text += "; " + plural(totals.errors, " error", " errors") + ": extraction would fail";
    else if (totals.errors != 0)
        text += "; incomplete: " + plural(totals.errors, " error", " errors");
    return text + "\n";
}

}  // namespace zorarchiver
