#include "zip_end_records.h"

#include "archive_bytes.h"
#include "zip_layout.h"
#include "zip_records.h"

#include <algorithm>
#include <vector>

namespace zorarchiver {
namespace {

// The central directory ends where the record that describes it starts (at end); the offset
// it records tells the correction for prepended data.
bool placeDirectory(std::uint64_t entries, std::uint64_t size, std::uint64_t recordedStart,
                    std::uint64_t end, DirectoryPlace& place, ZipProblem& unreadable)
{
    if (size > end || recordedStart > end - size) {
        unreadable = ZipDamage::DirectoryOutside;
        return false;
    }
    place.entries = entries;
    place.size = size;
    place.start = end - size;
    place.correction = place.start - recordedStart;
    return true;
}

// One disk only. Writers leave "entries on this disk" off the total where both disk numbers
// are 0, and disk numbers off where every entry is on this disk: the peers read both, and the
// offsets are checked all the same.
bool oneDisk(std::uint64_t disk, std::uint64_t directoryDisk, std::uint64_t entriesOnDisk,
             std::uint64_t entries)
{
    return (disk == 0 && directoryDisk == 0) || entriesOnDisk == entries;
}

// The zip64 end record that the locator at locatorAt points to.
bool followZip64(const ArchiveBytes& bytes, std::uint64_t locatorAt, DirectoryPlace& place,
                 ZipProblem& unreadable)
{
    unsigned char locatorBytes[zip::kZip64LocatorSize];
    Zip64Locator locator;
    if (!bytes.read(locatorAt, locatorBytes, sizeof locatorBytes) ||
        !readZip64Locator(locatorBytes, sizeof locatorBytes, locator) ||
        locator.directoryDisk != 0 || locator.disks > 1) {
        unreadable = ZipDamage::Zip64LocatorUnfollowable;
        return false;
    }
    // Where the record must be: right before the locator, whatever the recorded offset says.
    unsigned char recordBytes[zip::kZip64EndSize];
    Zip64End record;
    if (locatorAt < zip::kZip64EndSize ||
        !bytes.read(locatorAt - zip::kZip64EndSize, recordBytes, sizeof recordBytes) ||
        !readZip64End(recordBytes, sizeof recordBytes, record) ||
        record.recordSize != zip::kZip64EndSize - 12) {
        unreadable = ZipDamage::Zip64EndMisplaced;
        return false;
    }
    const std::uint64_t recordAt = locatorAt - zip::kZip64EndSize;
    if (recordAt < locator.endOffset) {
        unreadable = ZipDamage::Zip64LocatorPastEnd;
        return false;
    }
    if (!oneDisk(record.disk, record.directoryDisk, record.entriesOnDisk, record.entries)) {
        unreadable = ZipDamage::SeveralDisks;
        return false;
    }
    place.zip64 = true;
    if (!placeDirectory(record.entries, record.directorySize, record.directoryOffset, recordAt,
                        place, unreadable))
        return false;
    if (recordAt - locator.endOffset != place.correction) {
        unreadable = ZipDamage::Zip64EndsDisagree;
        return false;
    }
    return true;
}

bool followEnd(const ArchiveBytes& bytes, std::uint64_t endAt, const EndRecord& end,
               DirectoryPlace& place, ZipProblem& unreadable)
{
    unsigned char marker[4];
    if (endAt >= zip::kZip64LocatorSize && bytes.read(endAt - zip::kZip64LocatorSize, marker, 4) &&
        startsWith(marker, 4, zip::kZip64LocatorSignature))
        return followZip64(bytes, endAt - zip::kZip64LocatorSize, place, unreadable);
    if (!oneDisk(end.disk, end.directoryDisk, end.entriesOnDisk, end.entries)) {
        unreadable = ZipDamage::SeveralDisks;
        return false;
    }
    return placeDirectory(end.entries, end.directorySize, end.directoryOffset, endAt, place,
                          unreadable);
}

// Whether a central directory (or none, for an empty archive) starts where place says.
bool directoryThere(const ArchiveBytes& bytes, const DirectoryPlace& place)
{
    if (place.size == 0)
        return place.entries == 0;
    unsigned char p[4];
    return bytes.read(place.start, p, 4) && startsWith(p, 4, zip::kCentralRecordSignature);
}

struct Candidate {
    std::uint64_t at = 0;
    EndRecord record;
    bool exact = false;  // its comment reaches exactly the end of the archive
};

// The end records in the archive's last 64 KiB and 22 bytes, last first.
std::vector<Candidate> candidatesIn(const ArchiveBytes& bytes, std::string& tail)
{
    std::vector<Candidate> found;
    if (bytes.size() < zip::kEndRecordSize)
        return found;
    const std::size_t tailSize = static_cast<std::size_t>(
        std::min<std::uint64_t>(bytes.size(), zip::kMaxFieldLength + zip::kEndRecordSize));
    const std::uint64_t tailAt = bytes.size() - tailSize;
    if (!bytes.read(tailAt, tail, tailSize))
        return found;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(tail.data());
    for (std::size_t i = tailSize - zip::kEndRecordSize + 1; i-- > 0;) {
        Candidate candidate;
        if (!readEndRecord(data + i, tailSize - i, candidate.record))
            continue;
        candidate.at = tailAt + i;
        candidate.exact =
            candidate.at + zip::kEndRecordSize + candidate.record.commentLength == bytes.size();
        found.push_back(candidate);
    }
    return found;
}

std::string commentOf(const ArchiveBytes& bytes, const Candidate& candidate)
{
    const std::uint64_t at = candidate.at + zip::kEndRecordSize;
    const std::size_t length = static_cast<std::size_t>(
        std::min<std::uint64_t>(candidate.record.commentLength, bytes.size() - at));
    std::string comment;
    return bytes.read(at, comment, length) ? comment : std::string();
}

}  // namespace

EndSearch findEnd(const ArchiveBytes& bytes)
{
    EndSearch search;
    std::string tail;
    const std::vector<Candidate> candidates = candidatesIn(bytes, tail);
    search.found = !candidates.empty();
    const Candidate* chosen = nullptr;
    for (const Candidate& candidate : candidates)
        if (candidate.exact) {
            // An earlier record whose comment reaches the end holds the later one in it.
            if (chosen != nullptr)
                search.damage = ZipDamage::SecondEndRecord;
            chosen = &candidate;
        }
    DirectoryPlace place;
    if (chosen == nullptr) {
        // Bytes after the end record, or a comment cut short: the first record whose central
        // directory is where it says.
        for (auto it = candidates.rbegin(); it != candidates.rend() && chosen == nullptr; ++it) {
            ZipProblem ignored;
            if (followEnd(bytes, it->at, it->record, place, ignored) &&
                directoryThere(bytes, place))
                chosen = &*it;
        }
        if (chosen == nullptr) {
            if (search.found)
                search.unreadable = ZipDamage::EndRecordMismatch;
            return search;
        }
    }
    if (!followEnd(bytes, chosen->at, chosen->record, place, search.unreadable))
        return search;
    search.place = place;
    search.comment = commentOf(bytes, *chosen);
    return search;
}

}  // namespace zorarchiver
