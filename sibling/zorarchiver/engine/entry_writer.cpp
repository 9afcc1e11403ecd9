#include "entry_writer.h"
#include "checked_data.h"
#include "write_failures.h"

#include "message_sink.h"

#include <printable_name.h>

#include <plural.h>
#include <algorithm>

namespace zorarchiver {

using zorcommon::plural;
namespace {

using zorcommon::quotedName;

// A folder's data is read only to say how much there was.
std::uint64_t drain(EntryData& data)
{
    std::uint64_t stored = 0;
    const void* piece = nullptr;
    std::size_t size = 0;
    // A failed block ends the loop just as the end of the data does; the count so far is returned
    // and no error is raised.
    while (data.readBlock(piece, size) == EntryData::Block::Data)
        stored += size;
    return stored;
}

}  // namespace

WriteTotals& WriteTotals::operator+=(const WriteTotals& other)
{
    // A counter added to WriteTotals must be added here too, or it is lost when totals are summed.
    entries += other.entries;
    bytes += other.bytes;
    errors += other.errors;
    kept += other.kept;
    return *this;
}

// The archive and root are held but not owned, so both must outlive the writer.
EntryWriter::EntryWriter(const ArchiveEntries& archive, DestinationRoot* root, bool keepOldFiles)
    : archive_(archive), root_(root), keepOld_(keepOldFiles), data_(archive.data())
{
}

void EntryWriter::fail(const std::string& reason)
{
    // Uses the sink that write stored, so this and the helpers that report through it may run only
    // within a call of write.
    ++totals_.errors;
    sink_->error(reason);
}

void EntryWriter::reportWriteFailure(const std::string& raw, const WriteFailure& failure)
{
    fail(writeFailureMessage(raw, failure, DestinationStep::Write));
}

void EntryWriter::write(std::size_t index, const Verdict& verdict, MessageSink& sink)
{
    sink_ = &sink;
    if (verdict.kind == Verdict::Kind::Skip)
        return;
    const Entry entry = archive_.entryWithoutTarget(index);
    if (verdict.kind != Verdict::Kind::Accept) {
        fail(verdict.message(entry.name));
        return;
    }
    std::uint64_t bytes = 0;
    Outcome outcome;
    switch (entry.type) {
    case EntryType::Folder: outcome = writeFolder(index, entry, verdict.name); break;
    case EntryType::SymbolicLink: outcome = writeLink(entry, verdict); break;
    default: outcome = writeFile(index, entry, verdict.name, bytes); break;
    }
    if (outcome != Outcome::Done)
        return;
    ++totals_.entries;
    totals_.bytes += bytes;
    // A test writes nothing: its line says the entry was read and checked.
    sink.entryDone(index, entry.type, verdict, bytes, !writes());
}

// A folder holds no data: whatever an archive stores in one is reported, never written.
EntryWriter::Outcome EntryWriter::writeFolder(std::size_t index, const Entry& entry,
                                              const std::string& name)
{
    std::uint64_t stored = data_->open(index) ? drain(*data_) : entry.storedSize;
    stored = std::max(stored, entry.sizeDeclared ? entry.size : 0);
    if (stored != 0)
        fail("entry " + quotedName(entry.name) + " is a folder that holds " +
             plural(stored, " byte", " bytes") + " of data; the data was not extracted");
    if (!writes())
        return Outcome::Done;
    if (const WriteFailure failure = root_->makeFolder(name)) {
        reportWriteFailure(entry.name, failure);
        return Outcome::Failed;
    }
    // Set last, once nothing more is written into it: a read-only folder still takes its files.
    folders_.push_back(
        FolderToFinish{name, entry.permissions & 0777 & ~root_->umask(), entry.times});
    return Outcome::Done;
}

EntryWriter::Outcome EntryWriter::writeFile(std::size_t index, const Entry& entry,
                                            const std::string& name, std::uint64_t& bytes)
{
    CheckedData data(*data_);
    if (!data.open(index, entry)) {
        fail(data.failure());
        return Outcome::Failed;
    }
    if (!writes())
        return copyData(data, nullptr, bytes);
    if (keptOld(entry, name))
        return Outcome::Kept;
    // Never set-user-ID, set-group-ID or sticky; the user's umask applies as for any new file.
    NewFile file;
    if (const WriteFailure failure =
            root_->startFile(name, entry.permissions & 0777 & ~root_->umask(), file)) {
        reportWriteFailure(entry.name, failure);
        return Outcome::Failed;
    }
    const Outcome outcome = copyData(data, &file, bytes);
    if (outcome != Outcome::Done)
        return outcome;
    // With -k the name is given only where nothing took it meanwhile.
    if (const WriteFailure failure = file.place(entry.times, !keepOld_)) {
        if (failure.kind != WriteFailure::Kind::NameTaken) {
            reportWriteFailure(entry.name, failure);
            return Outcome::Failed;
        }
        reportKept(entry, name);
        return Outcome::Kept;
    }
    return Outcome::Done;
}

EntryWriter::Outcome EntryWriter::copyData(CheckedData& data, NewFile* file, std::uint64_t& bytes)
{
    for (;;) {
        const void* piece = nullptr;
        std::size_t size = 0;
        switch (data.next(piece, size)) {
        case CheckedData::Piece::End: return Outcome::Done;
        case CheckedData::Piece::Failed: fail(data.failure()); return Outcome::Failed;
        case CheckedData::Piece::Data: break;
        }
        if (file != nullptr)
            if (const WriteFailure failure = file->write(piece, size, bytes)) {
                reportWriteFailure(data.entryName(), failure);
                return Outcome::Failed;
            }
        bytes += size;
    }
}

// Checked before the entry's data is read, so a kept file costs nothing. What stands on the way
// to the name is left to the write, which reports it as it does without -k.
bool EntryWriter::keptOld(const Entry& entry, const std::string& name)
{
    if (!keepOld_ || !root_->holdsOtherThanFolder(name))
        return false;
    const std::string folder = folderOf(name);
    if (!folder.empty() && root_->holdsOtherThanFolder(folder))
        return false;
    reportKept(entry, name);
    return true;
}

void EntryWriter::reportKept(const Entry& entry, const std::string& name)
{
    ++totals_.kept;
    sink_->error("entry " + quotedName(entry.name) + " kept: " + quotedName(name) +
                 " exists in the destination and is not replaced");
}

EntryWriter::Outcome EntryWriter::writeLink(const Entry& entry, const Verdict& verdict)
{
    if (!writes())
        return Outcome::Done;
    if (keptOld(entry, verdict.name))
        return Outcome::Failed;
    if (const WriteFailure failure =
            root_->makeSymbolicLink(verdict.name, verdict.target, entry.times)) {
        reportWriteFailure(entry.name, failure);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

}  // namespace zorarchiver
