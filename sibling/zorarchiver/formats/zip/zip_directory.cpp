// One strict reading of a zip: where the end record, the zip64 records, the central directory,
// the local headers and the data descriptors disagree, the entry (or the archive) is damaged;
// nothing is guessed, and no entry's bytes are handed out twice.
#include "zip_directory.h"

#include "archive_bytes.h"
#include "zip_end_records.h"
#include "zip_fields.h"
#include "zip_layout.h"
#include "zip_local_walk.h"
#include "zip_record_checks.h"

#include <algorithm>

namespace zorarchiver {
namespace {

// Where each central record starts in the directory's bytes, and the local header it names.
struct CentralRecords {
    std::vector<std::uint64_t> at;
    std::vector<std::uint64_t> headerAt;
    ZipProblem unreadable;
};

// The directory is read whole once and kept: every record is read again from these bytes.
CentralRecords readCentralDirectory(const ArchiveBytes& bytes, const DirectoryPlace& place,
                                    ZipDirectory& directory)
{
    CentralRecords central;
    std::string held;
    if (place.size > held.max_size() ||
        !bytes.read(place.start, held, static_cast<std::size_t>(place.size))) {
        central.unreadable = ZipDamage::DirectoryUnreadable;
        return central;
    }
    // As many as the end record declares, if that many fit: a million records are not
    // copied over as their vectors grow.
    const std::uint64_t fit = held.size() / zip::kCentralRecordSize;
    central.at.reserve(static_cast<std::size_t>(std::min(place.entries, fit)));
    central.headerAt.reserve(central.at.capacity());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(held.data());
    for (std::size_t at = 0; at < held.size();) {
        CentralRecord record;
        const std::size_t used = readCentralRecord(p + at, held.size() - at, record);
        if (used == 0) {
            central.unreadable =
                ZipProblem(ZipDamage::DirectoryDamagedAfter, std::uint64_t{central.at.size()});
            return central;
        }
        central.at.push_back(at);
        central.headerAt.push_back(addSaturated(record.headerOffset, place.correction));
        at += used;
    }
    directory.holdCentralBytes(std::move(held), place.correction);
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
void checkRecords(const ArchiveBytes& bytes, const DirectoryPlace& place,
                  const CentralRecords& central, ZipDirectory& directory)
{
    const std::vector<std::uint64_t>& headerAt = central.headerAt;
    directory.reserve(headerAt.size());
    std::vector<std::uint32_t> byOffset(headerAt.size());
    for (std::uint32_t i = 0; i < byOffset.size(); ++i)
        byOffset[i] = i;
    std::stable_sort(
        byOffset.begin(), byOffset.end(),
        [&headerAt](std::uint32_t a, std::uint32_t b) { return headerAt[a] < headerAt[b]; });
    DamageList duplicates(directory.problems);
    bool overlap = false;
    std::uint64_t widestEnd = 0;
    std::size_t widest = 0;  // of the records kept so far, the one whose data ends last
    std::uint64_t previousEnd = 0;
    std::uint64_t previousHeader = 0;
    for (std::size_t k = 0; k < byOffset.size(); ++k) {
        const std::uint64_t centralAt = central.at[byOffset[k]];
        if (!directory.empty() && previousHeader == headerAt[byOffset[k]]) {
            duplicates.add(
                duplicate(directory.record(directory.size() - 1), directory.recordAt(centralAt)));
            continue;
        }
        ZipRecord record = directory.recordAt(centralAt);
        const ZipRecord::Times centralTimes = record.times();
        const EntrySpan span = checkAgainstLocal(bytes, place.start, record);
        // The first overlap of data refuses the archive; the records stay, for a listing to
        // show. A header inside the previous entry's data descriptor shares no data: that
        // descriptor is damaged, not the archive.
        if (!directory.empty() && record.headerAt < widestEnd && !overlap) {
            overlap = true;
            directory.problems.push_back(
                ZipProblem(ZipDamage::EntriesOverlap, record.name, directory.record(widest).name));
        } else if (!directory.empty() && record.headerAt < previousEnd &&
                   directory.damage(directory.size() - 1).empty()) {
            directory.setDamage(directory.size() - 1, ZipDamage::DescriptorRunsIntoNext);
        }
        directory.addCentral(centralAt, record, record.times() != centralTimes);
        previousEnd = span.end;
        previousHeader = record.headerAt;
        if (directory.size() == 1 || span.dataEnd > widestEnd) {
            widestEnd = span.dataEnd;
            widest = directory.size() - 1;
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

void ZipDirectory::holdCentralBytes(std::string bytes, std::uint64_t correction)
{
    centralBytes_ = std::move(bytes);
    correction_ = correction;
}

ZipRecord ZipDirectory::recordAt(std::uint64_t centralAt) const
{
    CentralRecord central;
    readCentralRecord(reinterpret_cast<const unsigned char*>(centralBytes_.data()) + centralAt,
                      centralBytes_.size() - static_cast<std::size_t>(centralAt), central);
    return recordOf(central, correction_);
}

void ZipDirectory::addCentral(std::uint64_t centralAt, const ZipRecord& checked, bool localTimes)
{
    Slot slot;
    slot.at = centralAt & kAtMask;
    // The local header lies before its data, its name and extra field 64 KiB at most each.
    slot.dataOffset = checked.dataAt >= checked.headerAt
                          ? static_cast<std::uint32_t>(checked.dataAt - checked.headerAt)
                          : kNoData;
    slot.dosTime = checked.dosTime;
    slot.dosDate = checked.dosDate;
    slot.damage = checked.damage;
    if (localTimes) {
        localTimes_.push_back(LocalTimes{slots_.size(), checked.times()});
        slot.localTimes = 1;
    }
    slots_.push_back(std::move(slot));
}

void ZipDirectory::addWhole(ZipRecord record)
{
    Slot slot;
    slot.at = whole_.size() & kAtMask;
    slot.whole = 1;
    slot.damage = std::move(record.damage);
    whole_.push_back(std::move(record));
    slots_.push_back(std::move(slot));
}

ZipRecord ZipDirectory::record(std::size_t index) const
{
    const Slot& slot = slots_[index];
    ZipRecord record = slot.whole ? whole_[slot.at] : recordAt(slot.at);
    record.damage = slot.damage;
    if (slot.whole)
        return record;
    record.dataAt = slot.dataOffset != kNoData ? record.headerAt + slot.dataOffset : 0;
    record.dosTime = slot.dosTime;
    record.dosDate = slot.dosDate;
    if (slot.localTimes) {
        const auto times = std::lower_bound(
            localTimes_.begin(), localTimes_.end(), index,
            [](const LocalTimes& held, std::size_t wanted) { return held.index < wanted; });
        record.setTimes(times->times);
    }
    return record;
}

std::uint64_t ZipDirectory::compressedSize(std::size_t index) const
{
    const Slot& slot = slots_[index];
    if (!slot.whole) {
        // The 32-bit field, unless it stands for the zip64 field's.
        const std::size_t kCompressedSizeAt = 20;
        const std::uint32_t size =
            le32(reinterpret_cast<const unsigned char*>(centralBytes_.data()) + slot.at +
                 kCompressedSizeAt);
        if (size != zip::kInZip64)
            return size;
    }
    return record(index).compressedSize;
}

void ZipDirectory::setDamage(std::size_t index, ZipProblem problem)
{
    slots_[index].damage = std::move(problem);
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
    const CentralRecords central = readCentralDirectory(bytes, *end.place, directory);
    if (!central.unreadable.empty()) {
        directory.problems.push_back(central.unreadable);
        return directory;
    }
    // An empty directory over entries hides them; a walk would find them, the peers differ.
    if (central.at.empty() && localHeaderBefore(bytes, end.place->start))
        directory.problems.push_back(ZipDamage::EntriesBeforeEmptyDirectory);
    const std::uint64_t counted = central.at.size();
    const std::uint64_t declared = end.place->entries;
    if (end.place->zip64 ? counted != declared : (counted & 0xffff) != declared)
        directory.problems.push_back(ZipProblem(ZipDamage::EntryCountDiffers, declared, counted));
    checkRecords(bytes, *end.place, central, directory);
    return directory;
}

}  // namespace zorarchiver
