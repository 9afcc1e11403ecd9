// One strict reading of a zip: where the end record, the zip64 records, the central directory,
// the local headers and the data descriptors disagree, the entry (or the archive) is damaged;
// nothing is guessed, and no entry's bytes are handed out twice.
#include "zip_directory.h"

#include "archive_bytes.h"
#include "zip_end_records.h"
#include "zip_layout.h"
#include "zip_local_walk.h"
#include "zip_record_checks.h"

#include <algorithm>

namespace zorarchiver {
namespace {

struct CentralRecords {
    std::vector<ZipRecord> records;
    ZipProblem unreadable;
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
                central.unreadable = ZipDamage::DirectoryUnreadable;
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
            central.unreadable =
                ZipProblem(ZipDamage::DirectoryDamagedAfter, std::uint64_t{central.records.size()});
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
    explicit DamageList(std::vector<ZipProblem>& out) : out_(out) {}

    void add(ZipProblem problem)
    {
        if (++count_ <= kDamageShown)
            out_.push_back(std::move(problem));
    }

    void close(ZipDamage more)
    {
        if (count_ > kDamageShown)
            out_.push_back(ZipProblem(more, std::uint64_t{count_ - kDamageShown}));
    }

private:
    std::vector<ZipProblem>& out_;
    std::size_t count_ = 0;
};

ZipProblem duplicate(const ZipRecord& first, const ZipRecord& second)
{
    if (first.name == second.name)
        return ZipProblem(ZipDamage::ListedTwice, first.name);
    return ZipProblem(ZipDamage::SharesLocalHeader, second.name, first.name);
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
    DamageList duplicates(directory.problems);
    bool overlap = false;
    std::uint64_t widestEnd = 0;
    std::size_t widest = 0;  // of the records kept so far, the one whose data ends last
    std::uint64_t previousEnd = 0;
    for (std::size_t k = 0; k < byOffset.size(); ++k) {
        ZipRecord& record = records[byOffset[k]];
        if (!directory.records.empty() && directory.records.back().headerAt == record.headerAt) {
            duplicates.add(duplicate(directory.records.back(), record));
            continue;
        }
        const EntrySpan span = checkAgainstLocal(bytes, place.start, record);
        // The first overlap of data refuses the archive; the records stay, for a listing to
        // show. A header inside the previous entry's data descriptor shares no data: that
        // descriptor is damaged, not the archive.
        if (!directory.records.empty() && record.headerAt < widestEnd && !overlap) {
            overlap = true;
            directory.problems.push_back(
                ZipProblem(ZipDamage::EntriesOverlap, record.name, directory.records[widest].name));
        } else if (!directory.records.empty() && record.headerAt < previousEnd &&
                   directory.records.back().damage.empty()) {
            directory.records.back().damage = ZipDamage::DescriptorRunsIntoNext;
        }
        directory.records.push_back(std::move(record));
        previousEnd = span.end;
        if (directory.records.size() == 1 || span.dataEnd > widestEnd) {
            widestEnd = span.dataEnd;
            widest = directory.records.size() - 1;
        }
    }
    duplicates.close(ZipDamage::MoreShareLocalHeader);
}

bool startsWithLocalHeader(const ArchiveBytes& bytes, std::uint64_t at = 0)
{
    unsigned char p[4];
    return bytes.read(at, p, 4) && startsWith(p, 4, zip::kLocalHeaderSignature);
}

// Whether a local header signature lies in the first 64 KiB before limit: where an archive
// whose end record lists nothing would hide its entries behind a prefix.
bool localHeaderBefore(const ArchiveBytes& bytes, std::uint64_t limit)
{
    std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(limit, 64 << 10));
    const unsigned char* p = bytes.view(0, size, size);
    if (p == nullptr)
        return false;
    for (std::size_t i = 0; i + 4 <= size; ++i)
        if (startsWith(p + i, size - i, zip::kLocalHeaderSignature))
            return true;
    return false;
}

}  // namespace

const ZipProblem* firstProblem(const ZipDirectory& directory, DamageReach reach)
{
    for (const ZipProblem& problem : directory.problems)
        if (reachOf(problem.kind) == reach)
            return &problem;
    return nullptr;
}

ZipDirectory readZipDirectory(std::uint64_t archiveSize, const ReadAt& readAt)
{
    const ArchiveBytes bytes(archiveSize, readAt);
    ZipDirectory directory;
    const EndSearch end = findEnd(bytes);
    if (!end.place) {
        if (end.unreadable.empty() && startsWithLocalHeader(bytes))
            walkLocalHeaders(bytes, directory);
        else
            directory.problems.push_back(end.unreadable.empty() ? ZipDamage::NoEndRecord
                                                                : end.unreadable);
        return directory;
    }
    directory.comment = end.comment;
    if (!end.damage.empty())
        directory.problems.push_back(end.damage);
    CentralRecords central = readCentralDirectory(bytes, *end.place);
    if (!central.unreadable.empty()) {
        directory.problems.push_back(central.unreadable);
        return directory;
    }
    // An empty directory over entries hides them; a walk would find them, the peers differ.
    if (central.records.empty() && localHeaderBefore(bytes, end.place->start))
        directory.problems.push_back(ZipDamage::EntriesBeforeEmptyDirectory);
    const std::uint64_t counted = central.records.size();
    const std::uint64_t declared = end.place->entries;
    if (end.place->zip64 ? counted != declared : (counted & 0xffff) != declared)
        directory.problems.push_back(ZipProblem(ZipDamage::EntryCountDiffers, declared, counted));
    checkRecords(bytes, *end.place, std::move(central), directory);
    return directory;
}

}  // namespace zorarchiver
