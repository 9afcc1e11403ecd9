#include "extraction.h"
#include "wording.h"

#include "events.h"
#include "handlers.h"
#include "parallel_extraction.h"

#include <printable_name.h>

#include <algorithm>

namespace zorarchiver {
namespace {

using zorcommon::printableName;
using zorcommon::quotedName;

}  // namespace

Extraction::Extraction(const std::string& archivePath, const std::string& destination,
                       const DestinationOptions& options)
    : archive_(archivePath), destination_(destination), options_(options)
{
}

Extraction::~Extraction() = default;

void Extraction::fail(const std::string& reason)
{
    ++errors_;
    channels().error(archive_, reason);
}

bool Extraction::openDestination()
{
    std::string error;
    root_ = DestinationRoot::open(destination_, error, options_);
    if (!root_)
        fail(printableName(error));
    return root_ != nullptr;
}

int Extraction::run(const ArchiveEntries& archive)
{
    if (!archive.unreadable().empty()) {
        fail(std::string("it is not a ") + archive.formatName() +
             " archive, or it is damaged: " + archive.unreadable());
        return 1;
    }
    if (!archive.refusal().empty()) {
        fail(archive.refusal());
        return 1;
    }
    for (const std::string& damage : archive.damage())
        fail(damage);
    // An archive without entries still makes its destination, unless it is damaged.
    if ((archive.count() == 0 && errors_ != 0) || !openDestination())
        return 1;
    const Plan plan = planOf(archive);
    ZorArchEvent started;
    started.entries = plan.acceptedEntries;
    started.bytes = plan.declaredBytes;
    reportEvent(started);
    EntryWriter writer(archive, *root_);
    WriteTotals totals;
    std::vector<FolderToFinish> folders;
    writeEntries(archive, plan, writer, archive_, totals, folders);
    totals.errors += errors_;
    errors_ = 0;
    finishFolders(folders);
    totals.errors += errors_;
    reportOutput(summary(totals));
    return totals.errors != 0 ? 1 : 0;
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
        const std::string shown = quotedName(folder.name + "/");
        if (failure.kind == WriteFailure::Kind::ThroughLink && failure.where == folder.name)
            fail("entry " + shown + " cannot be finished: it was replaced by a symbolic link");
        else if (failure.kind == WriteFailure::Kind::ThroughLink)
            fail("entry " + shown + " cannot be finished: it passes through the symbolic link " +
                 quotedName(failure.where) + " in the destination");
        else if (failure.kind == WriteFailure::Kind::NotAFolder)
            fail("entry " + shown + " cannot be finished: " + quotedName(failure.where) +
                 " is not a folder");
        else
            fail("entry " + shown + " cannot be finished: " + failure.reason);
    }
}

// "3 entries, 12345 bytes", and after a failure what was still written, so it never reads
// like success.
std::string Extraction::summary(const WriteTotals& totals) const
{
    std::string text =
        plural(totals.entries, " entry, ", " entries, ") + plural(totals.bytes, " byte", " bytes");
    if (totals.errors != 0)
        text += "; incomplete: " + plural(totals.errors, " error", " errors");
    return text + "\n";
}

}  // namespace zorarchiver
