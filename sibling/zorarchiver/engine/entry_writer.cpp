#include "entry_writer.h"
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
    while (data.readBlock(piece, size) == EntryData::Block::Data)
        stored += size;
    return stored;
}

}  // namespace

WriteTotals& WriteTotals::operator+=(const WriteTotals& other)
{
    entries += other.entries;
    bytes += other.bytes;
    errors += other.errors;
    kept += other.kept;
    return *this;
}

EntryWriter::EntryWriter(const ArchiveEntries& archive, DestinationRoot* root, bool keepOldFiles)
    : archive_(archive), root_(root), keepOld_(keepOldFiles), data_(archive.data())
{
}

void EntryWriter::fail(const std::string& reason)
{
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
    if (!data_->open(index)) {
        fail("entry " + quotedName(entry.name) +
             (data_->wrongPassword() ? ": wrong password"
                                     : " cannot be extracted: " + data_->errorText()));
        return Outcome::Failed;
    }
    if (!writes())
        return copyData(entry, nullptr, bytes);
    if (keptOld(entry, name))
        return Outcome::Kept;
    NewFile file;
    if (const WriteFailure failure = root_->startFile(name, file)) {
        reportWriteFailure(entry.name, failure);
        return Outcome::Failed;
    }
    const Outcome outcome = copyData(entry, &file, bytes);
    if (outcome != Outcome::Done)
        return outcome;
    // Never set-user-ID, set-group-ID or sticky; the user's umask applies as for any new file.
    // With -k the name is given only where nothing took it meanwhile.
    if (const WriteFailure failure =
            file.place(entry.permissions & 0777 & ~root_->umask(), entry.times, !keepOld_)) {
        if (failure.kind != WriteFailure::Kind::NameTaken) {
            reportWriteFailure(entry.name, failure);
            return Outcome::Failed;
        }
        reportKept(entry, name);
        return Outcome::Kept;
    }
    return Outcome::Done;
}

EntryWriter::Outcome EntryWriter::copyData(const Entry& entry, NewFile* file, std::uint64_t& bytes)
{
    for (std::uint64_t offset = 0;;) {
        const void* data = nullptr;
        std::size_t size = 0;
        const EntryData::Block block = data_->readBlock(data, size);
        if (block == EntryData::Block::End)
            return Outcome::Done;
        if (block == EntryData::Block::Failed) {
            fail("entry " + quotedName(entry.name) +
                 " is damaged or truncated: " + data_->errorText());
            return Outcome::Failed;
        }
        // A header that understates the data would let a small archive fill the disk.
        const bool overlong = entry.sizeDeclared && offset + size > entry.size;
        if (overlong)
            size = offset < entry.size ? static_cast<std::size_t>(entry.size - offset) : 0;
        if (file != nullptr)
            if (const WriteFailure failure = file->write(data, size, offset)) {
                reportWriteFailure(entry.name, failure);
                return Outcome::Failed;
            }
        if (overlong) {
            fail("entry " + quotedName(entry.name) + " refused: its data is longer than the " +
                 plural(entry.size, " byte", " bytes") + " its header declares");
            return Outcome::Failed;
        }
        offset += size;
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
