/*
 * Extracts entries one by one and accounts for each. run pulls entries from the source and opens
 * the destination when it first needs it; extractEntry puts each through the name, type, link and
 * case rules, then writes a folder, a link or a file. Threaded callers use the steps instead:
 * prepare first, then worker and extractHeld, then absorb for each worker and finish last. Error
 * messages and the line for each entry pass through emit, which delivers them or holds them.
 * errors_ decides the result, and folder modes and times wait in folders_ until finish.
 */
#include "extraction.h"

#include "entry_rules.h"
#include "handlers.h"

#include <printable_name.h>

#include <algorithm>

namespace zorarchiver {
namespace {

using zorcommon::printableName;
using zorcommon::quotedName;

// entryRefusal calls this only for types other than file, folder and symbolic link, so the default
// is not reached for those three.
const char* typeRefusal(EntryType type)
{
    switch (type) {
    case EntryType::CharacterDevice: return "it is a character device; devices are never extracted";
    case EntryType::BlockDevice: return "it is a block device; devices are never extracted";
    case EntryType::Fifo: return "it is a FIFO; FIFOs are never extracted";
    case EntryType::Socket: return "it is a socket; sockets are never extracted";
    default: return "it is of an unknown type";
    }
}

std::string plural(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + (count == 1 ? one : many);
}

}  // namespace

// Leaves root_ null: the destination is opened by prepareDestination, not here.
Extraction::Extraction(const std::string& archivePath, const std::string& destination,
                       const DestinationOptions& options)
    : archive_(printableName(archivePath)), destination_(destination), options_(options)
{
}

// Copies only the settings. Counters, folders and links start empty, so absorb can add a worker's
// totals without counting the parent's twice.
Extraction::Extraction(const Extraction& parent, std::unique_ptr<DestinationRoot> root)
    : archive_(parent.archive_),
      destination_(parent.destination_),
      options_(parent.options_),
      root_(std::move(root))
{
}

Extraction::~Extraction() = default;

// held_ is set only while extractHeld or failHeld runs. At other times the text goes straight to
// the handlers.
void Extraction::emit(bool error, const std::string& text)
{
    if (held_ != nullptr)
        held_->push_back(HeldMessage{error, text});
    else if (error)
        reportError(text);
    else
        reportOutput(text);
}

void Extraction::fail(const std::string& reason)
{
    // Counted when the failure happens, even if its message is held, so deliver only has to pass
    // on text.
    ++errors_;
    emit(true, "zorarchiver: " + archive_ + ": " + reason + "\n");
}

void Extraction::refuse(const std::string& raw, const std::string& reason)
{
    fail("entry " + quotedName(raw) + " refused: " + reason);
}

void Extraction::reportWriteFailure(const std::string& raw, const WriteFailure& failure)
{
    // For the first two kinds the useful detail is the path in the way, failure.where; the others
    // carry their explanation in failure.reason.
    switch (failure.kind) {
    case WriteFailure::Kind::ThroughLink:
        refuse(raw, "it passes through the symbolic link " + quotedName(failure.where) +
                        " in the destination");
        return;
    case WriteFailure::Kind::NotAFolder:
        fail("entry " + quotedName(raw) + " cannot be written: " + quotedName(failure.where) +
             " is not a folder");
        return;
    default:
        fail("entry " + quotedName(raw) +
             (failure.step == WriteFailure::Step::Place ? " cannot be put in place: "
                                                        : " cannot be written: ") +
             failure.reason);
        return;
    }
}

bool Extraction::prepareDestination()
{
    std::string error;
    root_ = DestinationRoot::open(destination_, error, options_);
    if (!root_)
        fail(printableName(error));
    return root_ != nullptr;
}

int Extraction::run(EntrySource& source)
{
    // index is the number of the entry being asked for, counted from 1 with unreadable ones
    // included. If the fourth call to next reports damage, the message says "after 3 entries".
    for (std::uint64_t index = 1;; ++index) {
        Entry entry;
        const EntrySource::Next next = source.next(entry);
        if (next == EntrySource::Next::End)
            break;
        if (next == EntrySource::Next::Damaged) {
            fail(index == 1 ? std::string("it is not a ") + source.formatName() +
                                  " archive, or it is damaged: " + source.errorText()
                            : "the archive is damaged after " + std::to_string(index - 1) +
                                  " entries: " + source.errorText());
            break;
        }
        // Opened only after the source has given an entry, even an unreadable one, so a file that
        // is not an archive at all leaves no destination behind.
        if (!root_ && !prepareDestination())
            return 1;
        // Only this entry is lost, so the loop goes on. An entry without a name is identified by
        // its number, as "#4".
        if (next == EntrySource::Next::Unreadable) {
            fail("entry " +
                 (entry.name.empty() ? "#" + std::to_string(index) : quotedName(entry.name)) +
                 " cannot be read: " + source.errorText());
            continue;
        }
        // Abort leaves the loop but not the method: finish still sets the folders made so far and
        // reports the summary.
        if (extractEntry(source, entry) == Outcome::Abort)
            break;
    }
    // With errors and no open destination, the archive failed before its first entry, so nothing
    // is created and no summary is printed.
    if (!root_ && (errors_ != 0 || !prepareDestination()))
        return 1;  // an archive without entries still makes its destination
    return finish();
}

bool Extraction::prepare() { return root_ || prepareDestination(); }

// Needs a successful prepare() first, since root_ is used unchecked. A name the rules refuse gives
// false, because nothing will be written for it.
bool Extraction::wouldReplace(const std::string& entryName) const
{
    const NameCheck check = checkEntryName(entryName);
    return check.reason.empty() && root_->holdsOtherThanFolder(check.name);
}

// Also needs prepare() to have succeeded. Null when no second root can be had, so the caller must
// test the result.
std::unique_ptr<Extraction> Extraction::worker() const
{
    std::unique_ptr<DestinationRoot> root = root_->another();
    if (!root)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Extraction>(new Extraction(*this, std::move(root)));
}

bool Extraction::extractHeld(EntrySource& source, Entry& entry, HeldMessages& held)
{
    held_ = &held;
    const Outcome outcome = extractEntry(source, entry);
    // Reset at once so that no pointer to the caller's list outlives the call. A skipped entry
    // still returns true, since only Abort means the source cannot go on.
    held_ = nullptr;
    return outcome != Outcome::Abort;
}

void Extraction::failHeld(const std::string& reason, HeldMessages& held)
{
    held_ = &held;
    fail(reason);
    held_ = nullptr;
}

// Call it once for each worker, after its last entry and before finish(). The worker's counters
// are not reset, so a second call would add them again. The folders move here because finish()
// sets their modes and times, which must wait until no worker writes into them.
void Extraction::absorb(Extraction& worker)
{
    errors_ += worker.errors_;
    entries_ += worker.entries_;
    bytes_ += worker.bytes_;
    folders_.insert(folders_.end(), worker.folders_.begin(), worker.folders_.end());
    worker.folders_.clear();
}

void Extraction::deliver(const HeldMessages& held)
{
    // Does not touch errors_: fail counted these messages when they were made.
    for (const HeldMessage& message : held)
        (message.error ? reportError : reportOutput)(message.text);
}

int Extraction::finish()
{
    // Must come before the summary and the result, as a folder that cannot be finished adds to
    // errors_ and both read it.
    finishFolders();
    reportOutput(summary());
    return errors_ != 0 ? 1 : 0;
}

std::string entryRefusal(const Entry& entry, const std::string& name,
                         const std::set<std::string>& links)
{
    if (entry.type != EntryType::File && entry.type != EntryType::Folder &&
        entry.type != EntryType::SymbolicLink)
        return typeRefusal(entry.type);
    if (!entry.hardLinkTarget.empty())
        return "it is a hard link to " + quotedName(entry.hardLinkTarget) +
               "; hard links are never extracted";
    // A null symbolicLinkRefusal() means that links can be made here; otherwise its text is the
    // reason.
    if (entry.type == EntryType::SymbolicLink && symbolicLinkRefusal() != nullptr)
        return symbolicLinkRefusal();
    if (links.empty())
        return std::string();
    // Looks only at the folders above name, not at name itself. With a link "a" in links, "a/b" is
    // refused, but a later entry called "a" passes. A link that is met only while writing comes
    // back as a ThroughLink failure instead.
    for (const std::string& folder : enclosingFolders(name))
        if (links.count(folder) != 0)
            return "it passes through the symbolic link " + quotedName(folder);
    return std::string();
}

// Rules come before any reading or writing, and the first one broken gives the only message.
// Messages about problems quote the raw archive name, while all writing uses check.name.
Extraction::Outcome Extraction::extractEntry(EntrySource& source, Entry& entry)
{
    const NameCheck check = checkEntryName(entry.name);
    if (!check.reason.empty()) {
        if (entry.type == EntryType::Folder && check.reason == "it has no name")
            return Outcome::Skipped;  // "./": the destination itself
        refuse(entry.name, check.reason);
        return Outcome::Skipped;
    }
    std::string refusal = entryRefusal(entry, check.name, links_);
    // Asked only once the other rules pass, because asking also records the name: a refused device
    // called "README" must not block a later file "readme".
    if (refusal.empty())
        refusal = clashes_.refusalOf(check.name, entry.type == EntryType::Folder);
    if (!refusal.empty()) {
        refuse(entry.name, refusal);
        return Outcome::Skipped;
    }
    if (entry.encrypted) {
        fail("entry " + quotedName(entry.name) + " is encrypted and no key was given");
        return Outcome::Skipped;
    }
    std::uint64_t bytes = 0;
    std::string target;
    Outcome outcome;
    switch (entry.type) {
    case EntryType::Folder: outcome = writeFolder(source, entry, check.name); break;
    case EntryType::SymbolicLink: outcome = writeLink(entry, check.name, target); break;
    default: outcome = writeFile(source, entry, check.name, bytes); break;
    }
    if (outcome != Outcome::Done)
        return outcome;
    // links_ must mirror what now stands in the destination. If a folder "a" takes the place of a
    // link "a", the name has to go, or entryRefusal would still refuse "a/b". Done only after
    // success, so a link that failed is never listed.
    if (entry.type == EntryType::SymbolicLink)
        links_.insert(check.name);
    else
        links_.erase(check.name);
    ++entries_;
    bytes_ += bytes;
    const std::string shown = printableName(check.name);
    emit(false, entry.type == EntryType::Folder ? "   creating: " + shown + "/\n"
                : entry.type == EntryType::SymbolicLink
                    ? "    linking: " + shown + " -> " + printableName(target) + "\n"
                    : "  inflating: " + shown + "\n");
    return Outcome::Done;
}

// A folder holds no data: whatever an archive stores in one is reported, never written.
Extraction::Outcome Extraction::writeFolder(EntrySource& source, const Entry& entry,
                                            const std::string& name)
{
    std::uint64_t stored = 0;
    const void* data = nullptr;
    std::size_t size = 0;
    std::uint64_t offset = 0;
    // Reads until anything but data comes, adding up sizes without keeping the bytes. A read
    // failure simply ends the count.
    while (source.readBlock(data, size, offset) == EntrySource::Block::Data)
        stored += size;
    // The header may declare a size although no block arrives, or the reverse. The larger figure
    // is reported, so 0 bytes read with 512 declared gives 512.
    stored = std::max(stored, entry.sizeDeclared ? entry.size : 0);
    // Counts as an error, but the folder itself is still made below.
    if (stored != 0)
        fail("entry " + quotedName(entry.name) + " is a folder that holds " +
             plural(stored, " byte", " bytes") + " of data; the data was not extracted");
    if (const WriteFailure failure = root_->makeFolder(name)) {
        reportWriteFailure(entry.name, failure);
        return Outcome::Skipped;
    }
    // Set last, once nothing more is written into it: a read-only folder still takes its files.
    folders_.push_back(
        FolderToFinish{name, entry.permissions & 0777 & ~root_->umask(), entry.times});
    return Outcome::Done;
}

// Three steps: start the file, copy its data, place it. place is reached only after all data was
// copied, so a damaged or overlong entry is never put in place. The mode is masked on the way:
// 04777 under umask 022 becomes 0755.
Extraction::Outcome Extraction::writeFile(EntrySource& source, const Entry& entry,
                                          const std::string& name, std::uint64_t& bytes)
{
    NewFile file;
    if (const WriteFailure failure = root_->startFile(name, file)) {
        reportWriteFailure(entry.name, failure);
        return Outcome::Skipped;
    }
    const Outcome outcome = copyData(source, entry, file, bytes);
    if (outcome != Outcome::Done)
        return outcome;
    // Never set-user-ID, set-group-ID or sticky; the user's umask applies as for any new file.
    if (const WriteFailure failure =
            file.place(entry.permissions & 0777 & ~root_->umask(), entry.times)) {
        reportWriteFailure(entry.name, failure);
        return Outcome::Skipped;
    }
    return Outcome::Done;
}

Extraction::Outcome Extraction::copyData(EntrySource& source, const Entry& entry, NewFile& file,
                                         std::uint64_t& bytes)
{
    for (;;) {
        const void* data = nullptr;
        std::size_t size = 0;
        std::uint64_t offset = 0;
        const EntrySource::Block block = source.readBlock(data, size, offset);
        if (block == EntrySource::Block::End)
            return Outcome::Done;
        // Failed costs only this entry, while Fatal becomes Abort and ends the run, because the
        // source cannot deliver further entries.
        if (block != EntrySource::Block::Data) {
            fail("entry " + quotedName(entry.name) +
                 (source.isEncrypted() ? " cannot be decrypted: " : " is damaged or truncated: ") +
                 source.errorText());
            return block == EntrySource::Block::Fatal ? Outcome::Abort : Outcome::Skipped;
        }
        // A header that understates the data would let a small archive fill the disk.
        const bool overlong = entry.sizeDeclared && offset + size > entry.size;
        // Cuts the block to what still fits the declared size. With 100 bytes declared, 20 bytes
        // at offset 90 are cut to 10, and a block at offset 120 is cut to 0.
        if (overlong)
            size = offset < entry.size ? static_cast<std::size_t>(entry.size - offset) : 0;
        if (const WriteFailure failure = file.write(data, size, offset)) {
            reportWriteFailure(entry.name, failure);
            return Outcome::Skipped;
        }
        // Skipped keeps writeFile from placing the file, so the part written up to the declared
        // size does not become the entry.
        if (overlong) {
            refuse(entry.name, "its data is longer than the " +
                                   plural(entry.size, " byte", " bytes") + " its header declares");
            return Outcome::Skipped;
        }
        // Adds the bytes delivered, not the end offset, so gaps between blocks are not counted: 10
        // bytes at offset 0 and 10 at offset 1000 make 20.
        bytes += size;
    }
}

Extraction::Outcome Extraction::writeLink(const Entry& entry, const std::string& name,
                                          std::string& target)
{
    // A copy, because checkLinkTarget rewrites it with '/'. extractEntry gets the rewritten form
    // back and prints it in the "linking" line.
    target = entry.linkTarget;
    const std::string reason = checkLinkTarget(name, target);
    if (!reason.empty()) {
        refuse(entry.name, reason);
        return Outcome::Skipped;
    }
    if (const WriteFailure failure = root_->makeSymbolicLink(name, target, entry.times)) {
        reportWriteFailure(entry.name, failure);
        return Outcome::Skipped;
    }
    return Outcome::Done;
}

// Inner folders first, so that finishing one never touches the times of one already finished.
void Extraction::finishFolders()
{
    // Descending order is enough: a string sorts after its own prefix, so "a/b" comes before "a".
    std::sort(folders_.begin(), folders_.end(),
              [](const FolderToFinish& a, const FolderToFinish& b) { return a.name > b.name; });
    for (const FolderToFinish& folder : folders_) {
        const WriteFailure failure = root_->finishFolder(folder.name, folder.mode, folder.times);
        if (!failure)
            continue;
        const std::string shown = quotedName(folder.name + "/");
        // where equal to the folder's own name means the folder itself is now a link; any other
        // value is a link further up its path.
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
std::string Extraction::summary() const
{
    // One entry of one byte with two errors reads "1 entry, 1 byte; incomplete: 2 errors".
    std::string text =
        plural(entries_, " entry, ", " entries, ") + plural(bytes_, " byte", " bytes");
    if (errors_ != 0)
        text += "; incomplete: " + plural(errors_, " error", " errors");
    return text + "\n";
}

}  // namespace zorarchiver
