// One strict reading of a zip: where the end record, the zip64 records, the central directory,
// the local headers and the data descriptors disagree, the entry (or the archive) is damaged;
// nothing is guessed, and no entry's bytes are handed out twice.
#include "zip_directory.h"

#include "archive_bytes.h"
#include "zip_end_records.h"
#include "zip_layout.h"
#include "zip_local_walk.h"
#include "zip_record_checks.h"

#include <printable_name.h>

#include <algorithm>

namespace zorarchiver {
namespace {

using zorcommon::quotedName;

struct CentralRecords {
    std::vector<ZipRecord> records;
    std::string unreadable;
};

// Read in blocks, so that a directory of millions of records is never held whole beside them.
CentralRecords readCentralDirectory(const ArchiveBytes& bytes, const DirectoryPlace& place)
{
    const std::size_t kBlock = 4 << 20;
    const std::size_t kLargestRecord = zip::kCentralRecordSize + 3 * zip::kMaxFieldLength;
    CentralRecords central;
    const std::uint64_t end = place.start + place.size;
    std::string block;
    std::uint64_t blockAt = place.start;
    for (std::uint64_t at = place.start; at < end;) {
        const std::uint64_t need = std::min<std::uint64_t>(end - at, kLargestRecord);
        if (at + need > blockAt + block.size()) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kBlock));
            if (!bytes.read(at, block, size)) {
                central.unreadable = "its central directory cannot be read";
                return central;
            }
            blockAt = at;
        }
        const std::size_t offset = static_cast<std::size_t>(at - blockAt);
        CentralRecord record;
        const std::size_t used =
            readCentralRecord(reinterpret_cast<const unsigned char*>(block.data()) + offset,
                              block.size() - offset, record);
        if (used == 0) {
            central.unreadable = "its central directory is damaged after " +
                                 std::to_string(central.records.size()) + " records";
            return central;
        }
        central.records.push_back(recordOf(record, place.correction));
        at += used;
    }
    return central;
}

// Repeated damage of one kind: the first few cases, then one count.
class DamageList {
public:
    explicit DamageList(std::vector<std::string>& out) : out_(out) {}

    void add(const std::string& text)
    {
        if (++count_ <= kDamageShown)
            out_.push_back(text);
    }

    void close(const char* more)
    {
        if (count_ > kDamageShown)
            out_.push_back("... and " + std::to_string(count_ - kDamageShown) + more);
    }

private:
    std::vector<std::string>& out_;
    std::size_t count_ = 0;
};

std::string duplicateMessage(const ZipRecord& first, const ZipRecord& second)
{
    if (first.name == second.name)
        return "entry " + quotedName(first.name) +
               " is listed twice in the central directory; the second listing is ignored";
    return "entry " + quotedName(second.name) + " shares its local header with entry " +
           quotedName(first.name) + " in the central directory; it is ignored";
}

std::string overlapRefusal(const ZipRecord& inner, const ZipRecord& outer)
{
    return "its entries overlap (entry " + quotedName(inner.name) +
           " lies inside the data of entry " + quotedName(outer.name) +
           "): refused as a possible zip bomb";
}

// Sorts by local header, drops second listings of one header, checks every record against its
// local header, and refuses the archive when two spans share a byte.
void checkRecords(const ArchiveBytes& bytes, const DirectoryPlace& place, CentralRecords central,
                  ZipDirectory& directory)
{
    std::vector<ZipRecord>& records = central.records;
    std::vector<std::uint32_t> byOffset(records.size());
    for (std::uint32_t i = 0; i < byOffset.size(); ++i)
        byOffset[i] = i;
    std::stable_sort(byOffset.begin(), byOffset.end(),
                     [&records](std::uint32_t a, std::uint32_t b) {
                         return records[a].headerAt < records[b].headerAt;
                     });
    DamageList duplicates(directory.damage);
    std::uint64_t widestEnd = 0;
    std::size_t widest = 0;  // of the records kept so far, the one whose data ends last
    std::uint64_t previousEnd = 0;
    for (std::size_t k = 0; k < byOffset.size(); ++k) {
        ZipRecord& record = records[byOffset[k]];
        if (!directory.records.empty() && directory.records.back().headerAt == record.headerAt) {
            duplicates.add(duplicateMessage(directory.records.back(), record));
            continue;
        }
        const EntrySpan span = checkAgainstLocal(bytes, place.start, record);
        // The first overlap of data refuses the archive; the records stay, for a listing to
        // show. A header inside the previous entry's data descriptor shares no data: that
        // descriptor is damaged, not the archive.
        if (!directory.records.empty() && record.headerAt < widestEnd && directory.refusal.empty())
            directory.refusal = overlapRefusal(record, directory.records[widest]);
        else if (!directory.records.empty() && record.headerAt < previousEnd &&
                 directory.records.back().damage.empty())
            directory.records.back().damage = "its data descriptor runs into the next entry";
        directory.records.push_back(std::move(record));
        previousEnd = span.end;
        if (directory.records.size() == 1 || span.dataEnd > widestEnd) {
            widestEnd = span.dataEnd;
            widest = directory.records.size() - 1;
        }
    }
    duplicates.close(" more entries share a local header with another entry; they are ignored");
}

bool startsWithLocalHeader(const ArchiveBytes& bytes)
{
    unsigned char p[4];
    return bytes.read(0, p, 4) && startsWith(p, 4, zip::kLocalHeaderSignature);
}

}  // namespace

ZipDirectory readZipDirectory(std::uint64_t archiveSize, const ReadAt& readAt)
{
    const ArchiveBytes bytes(archiveSize, readAt);
    ZipDirectory directory;
    const EndSearch end = findEnd(bytes);
    if (!end.place) {
        if (end.unreadable.empty() && startsWithLocalHeader(bytes))
            walkLocalHeaders(bytes, directory);
        else
            directory.unreadable = end.unreadable.empty()
                                       ? "it has no end of central directory record"
                                       : end.unreadable;
        return directory;
    }
    directory.comment = end.comment;
    if (!end.damage.empty())
        directory.damage.push_back(end.damage);
    CentralRecords central = readCentralDirectory(bytes, *end.place);
    if (!central.unreadable.empty()) {
        directory.unreadable = central.unreadable;
        return directory;
    }
    const std::uint64_t counted = central.records.size();
    const std::uint64_t declared = end.place->entries;
    if (end.place->zip64 ? counted != declared : (counted & 0xffff) != declared)
        directory.damage.push_back("its end record counts " + std::to_string(declared) +
                                   " entries, its central directory holds " +
                                   std::to_string(counted));
    checkRecords(bytes, *end.place, std::move(central), directory);
    return directory;
}

}  // namespace zorarchiver
