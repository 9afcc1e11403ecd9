// The listing of a zip: each entry's header, judged by the same entry rules as extraction, read
// with libarchive and nothing written.
#include "entry_rules.h"
#include "extraction.h"
#include "handlers.h"
#include "libarchive_source.h"
#include "platform.h"
#include "zip_layout.h"

#include <zorarchiver.h>

#include <archive.h>
#include <printable_name.h>

#include <set>
#include <string>

namespace zorarchiver {
namespace {

ZorArchEntry::Type typeOf(EntryType type)
{
    switch (type) {
    case EntryType::File: return ZorArchEntry::Type::File;
    case EntryType::Folder: return ZorArchEntry::Type::Folder;
    case EntryType::SymbolicLink: return ZorArchEntry::Type::SymbolicLink;
    default: return ZorArchEntry::Type::Other;
    }
}

ZorArchEntry listed(const Entry& from)
{
    ZorArchEntry entry;
    entry.name = from.name;
    entry.type = typeOf(from.type);
    entry.size = from.size;
    entry.hasModified = from.times.modifiedSet;
    entry.modified = from.times.modifiedSeconds;
    entry.linkTarget = from.linkTarget;
    return entry;
}

// Judges entries in archive order: a link the archive made earlier decides about later names.
class Judge {
public:
    std::string refusalOf(const Entry& entry)
    {
        const NameCheck check = checkEntryName(entry.name);
        if (!check.reason.empty())
            return entry.type == EntryType::Folder && check.reason == "it has no name"
                       ? std::string()  // "./": the destination itself
                       : check.reason;
        std::string refusal = entryRefusal(entry, check.name, links_);
        if (refusal.empty())
            refusal = clashes_.refusalOf(check.name, entry.type == EntryType::Folder);
        if (!refusal.empty())
            return refusal;
        if (entry.encrypted)
            return "it is encrypted and no key was given";
        if (entry.type != EntryType::SymbolicLink)
            return std::string();
        std::string target = entry.linkTarget;
        const std::string reason = checkLinkTarget(check.name, target);
        if (reason.empty())
            links_.insert(check.name);
        return reason;
    }

private:
    std::set<std::string> links_;
    CaseClashes clashes_;
};

// Overlapping entries make extraction refuse the archive whole, before any entry: listing says
// so at each entry. Empty when the layout passes or cannot be read (libarchive then reports).
std::string layoutRefusal(const ArchiveFile& file)
{
    const ZipLayout layout =
        checkZipLayout(file.size(), [&file](std::uint64_t offset, void* into, std::size_t size) {
            return file.readAt(offset, into, size);
        });
    return layout.refusal.empty() ? std::string()
                                  : "the whole archive is refused: " + layout.refusal;
}

void reportFailure(const char* path, const std::string& reason)
{
    reportError("zorarchiver: " + zorcommon::printableName(path) + ": " + reason + "\n");
}

}  // namespace
}  // namespace zorarchiver

bool listZipEntries(const char* path, std::vector<ZorArchEntry>& entries)
{
    using namespace zorarchiver;
    entries.clear();
    // Opened once, as extraction opens it: the layout check and libarchive read the same file.
    ArchiveFile file;
    std::string reason;
    if (path == nullptr || !file.open(path, reason)) {
        reportFailure(path != nullptr ? path : "(no archive)",
                      path != nullptr ? reason : "no archive was given");
        return false;
    }
    LibarchiveSource source(archive_read_support_format_zip, "zip");
    if (!source.open(file, reason)) {
        reportFailure(path, reason);
        return false;
    }
    const std::string wholeRefusal = layoutRefusal(file);
    Judge judge;
    for (;;) {
        Entry read;
        const EntrySource::Next next = source.next(read);
        if (next == EntrySource::Next::End)
            return true;
        if (next != EntrySource::Next::Entry) {
            reportFailure(path, "the archive is damaged after " + std::to_string(entries.size()) +
                                    " entries: " + source.errorText());
            return false;
        }
        ZorArchEntry entry = listed(read);
        entry.refusal = judge.refusalOf(read);
        if (!wholeRefusal.empty())
            entry.refusal = wholeRefusal;
        entries.push_back(std::move(entry));
    }
}

const char* zorarchiverLibarchiveVersion() { return archive_version_details(); }
