// The listing of an archive of any format: the same view and the same judge as extraction,
// nothing written.
#include "archive_entries.h"
#include "archive_file.h"
#include "archive_reader.h"
#include "channels.h"
#include "entry_rules.h"
#include "name_charset.h"
#include "password.h"
#include "plan.h"
#include "selection.h"

#include <printable_name.h>
#include <zorarchiver.h>

#include <string>

namespace zorarchiver {
namespace {

// A type without a case of its own is listed as Other rather than dropped.
ZorArchEntry::Type typeOf(EntryType type)
{
    switch (type) {
    case EntryType::File: return ZorArchEntry::Type::File;
    case EntryType::Folder: return ZorArchEntry::Type::Folder;
    case EntryType::SymbolicLink: return ZorArchEntry::Type::SymbolicLink;
    default: return ZorArchEntry::Type::Other;
    }
}

ZorArchEntry::Encryption encryptionOf(Entry::Encryption encryption)
{
    switch (encryption) {
    case Entry::Encryption::ZipCrypto: return ZorArchEntry::Encryption::ZipCrypto;
    case Entry::Encryption::Aes128: return ZorArchEntry::Encryption::Aes128;
    case Entry::Encryption::Aes192: return ZorArchEntry::Encryption::Aes192;
    case Entry::Encryption::Aes256: return ZorArchEntry::Encryption::Aes256;
    default: return ZorArchEntry::Encryption::None;
    }
}

// The entry as extraction would write it: an accepted link's target as it is written.
ZorArchEntry listed(const Entry& from, const Verdict& verdict)
{
    ZorArchEntry entry;
    entry.name = from.name;
    entry.type = typeOf(from.type);
    entry.size = from.size;
    entry.hasModified = from.times.modifiedSet;
    entry.modified = from.times.modifiedSeconds;
    entry.linkTarget = verdict.target.empty() ? from.linkTarget : verdict.target;
    entry.refusal = verdict.listed();
    entry.method = from.method;
    entry.storedSize = from.storedSize;
    entry.crc = from.crc;
    entry.encryption = encryptionOf(from.encryption);
    entry.comment = from.comment;
    return entry;
}

void reportFailure(const char* path, const std::string& reason) { channels().error(path, reason); }

}  // namespace

bool ArchiveReader::list(const char* path, ZorArchListing& listing,
                         const ZorArchOptions& options) const
{
    std::vector<ZorArchEntry>& entries = listing.entries;
    entries.clear();
    return list(path, options, listing.comment,
                [&entries](const ZorArchEntry& entry) { entries.push_back(entry); });
}

bool ArchiveReader::list(const char* path, const ZorArchOptions& options, std::string& comment,
                         const std::function<void(const ZorArchEntry&)>& visit) const
{
    comment.clear();
    ArchiveFile file;
    if (path == nullptr) {
        reportFailure("(no archive)", "no archive was given");
        return false;
    }
    if (!knownNameCharset(options.nameCharset)) {
        reportFailure(path, unknownCharsetReason(options.nameCharset));
        return false;
    }
    if (const ArchiveFailure failure = file.open(path)) {
        reportFailure(path, failure.describe());
        return false;
    }
    const Password password(options.password);
    const std::unique_ptr<ArchiveEntries> archive = read(file, readChoicesOf(options, password));
    comment = archive->comment();
    if (!archive->unreadable().empty()) {
        reportFailure(path, archive->unreadableReason());
        return false;
    }
    for (const std::string& damage : archive->damage())
        reportFailure(path, damage);
    // Overlapping entries make extraction refuse the archive whole: listing says so at each.
    const std::string wholeRefusal = archive->refusal().empty()
                                         ? std::string()
                                         : "the whole archive is refused: " + archive->refusal();
    Selection selection(options);
    planOf(*archive, selection, &password,
           [&](std::size_t, const Entry& entry, const Verdict& verdict) {
               ZorArchEntry shown = listed(entry, verdict);
               if (!wholeRefusal.empty())
                   shown.refusal = wholeRefusal;
               visit(shown);
           });
    const std::vector<std::string> unmatched = selection.unmatched();
    for (const std::string& pattern : unmatched)
        reportFailure(path, "the pattern " + zorcommon::quotedName(pattern) + " matched no entry");
    return unmatched.empty() && archive->complete();
}

}  // namespace zorarchiver
