// One strict reading of a zip: where the end record, the zip64 records, the central directory,
// the local headers and the data descriptors disagree, the entry (or the archive) is damaged;
// nothing is guessed, and no entry's bytes are handed out twice.
#include "zip_directory.h"

#include "zip_data.h"
#include "zip_fields.h"

#include <printable_name.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace zorarchiver {
namespace {

using zorcommon::quotedName;

const std::uint64_t kNoValue = std::numeric_limits<std::uint64_t>::max();
const std::size_t kEndRecordSize = 22;
const std::size_t kMaxCommentSize = 65535;
const std::size_t kLocatorSize = 20;
const std::size_t kZip64EndSize = 56;
const std::size_t kCentralRecordSize = 46;
const std::size_t kLocalHeaderSize = 30;
const std::uint16_t kLengthAtEnd = 1 << 3;
const std::uint32_t kAll32 = 0xffffffff;
// The read-ahead of the directory's checks: many small entries' local headers at once.
const std::size_t kWindow = 256 << 10;

// a + b, or kNoValue when it does not fit.
std::uint64_t addSaturated(std::uint64_t a, std::uint64_t b)
{
    return a > kNoValue - b ? kNoValue : a + b;
}

// Where the central directory lies, as the end records say once corrected for data prepended
// to the archive (a self-extracting stub): every recorded offset is too small by correction.
struct DirectoryPlace {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
    std::uint64_t correction = 0;
    bool zip64 = false;
};

struct EndSearch {
    std::optional<DirectoryPlace> place;
    std::string unreadable;  // when there is an end record that cannot be followed
    std::string damage;      // a second end record hidden in the comment
    bool found = false;      // any end record at all
};

// The archive's bytes, read through a window: the local headers of many small entries lie
// close together, so checking them takes a few reads, not one per header.
class ArchiveBytes {
public:
    ArchiveBytes(std::uint64_t size, const ReadAt& readAt) : size_(size), readAt_(readAt) {}

    std::uint64_t size() const { return size_; }

    // size bytes at offset, or false when they lie past the end or cannot be read.
    bool read(std::uint64_t offset, void* into, std::size_t size) const
    {
        if (offset > size_ || size > size_ - offset)
            return false;
        if (size == 0)
            return true;
        if (size > kWindow / 4)
            return readAt_(offset, into, size);
        if (offset < windowAt_ || offset - windowAt_ > window_.size() ||
            size > window_.size() - (offset - windowAt_)) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - offset));
            window_.resize(want);
            if (!readAt_(offset, &window_[0], want)) {
                window_.clear();
                return false;
            }
            windowAt_ = offset;
        }
        std::memcpy(into, window_.data() + (offset - windowAt_), size);
        return true;
    }

    bool read(std::uint64_t offset, std::string& into, std::size_t size) const
    {
        into.resize(size);
        return size == 0 || read(offset, &into[0], size);
    }

private:
    std::uint64_t size_;
    const ReadAt& readAt_;
    mutable std::string window_;
    mutable std::uint64_t windowAt_ = 0;
};

// The central directory ends where the record that describes it starts (at end); the offset
// it records tells the correction for prepended data. False with the reason when it cannot be.
bool placeDirectory(std::uint64_t entries, std::uint64_t size, std::uint64_t recordedStart,
                    std::uint64_t end, DirectoryPlace& place, std::string& unreadable)
{
    if (size > end || recordedStart > end - size) {
        unreadable = "its central directory lies outside the archive";
        return false;
    }
    place.entries = entries;
    place.size = size;
    place.start = end - size;
    place.correction = place.start - recordedStart;
    return true;
}

// The zip64 end record that the locator before the end record at endAt points to.
bool readZip64End(const ArchiveBytes& bytes, std::uint64_t locatorAt, DirectoryPlace& place,
                  std::string& unreadable)
{
    unsigned char locator[kLocatorSize];
    if (!bytes.read(locatorAt, locator, sizeof locator) || le32(locator + 4) != 0 ||
        le32(locator + 16) > 1) {
        unreadable = "its zip64 end locator cannot be followed";
        return false;
    }
    // Where the record must be: right before the locator, whatever the recorded offset says.
    const std::uint64_t recorded = le64(locator + 8);
    unsigned char record[kZip64EndSize];
    if (locatorAt < kZip64EndSize ||
        !bytes.read(locatorAt - kZip64EndSize, record, sizeof record) ||
        !isSignature(record, 6, 6) || le64(record + 4) != kZip64EndSize - 12) {
        unreadable = "its zip64 end record is not where its locator says";
        return false;
    }
    const std::uint64_t recordAt = locatorAt - kZip64EndSize;
    if (recordAt < recorded) {
        unreadable = "its zip64 end locator points past the zip64 end record";
        return false;
    }
    if (le32(record + 16) != 0 || le32(record + 20) != 0 ||
        le64(record + 24) != le64(record + 32)) {
        unreadable = "it spans several disks";
        return false;
    }
    place.zip64 = true;
    if (!placeDirectory(le64(record + 32), le64(record + 40), le64(record + 48), recordAt, place,
                        unreadable))
        return false;
    if (recordAt - recorded != place.correction) {
        unreadable = "its zip64 end records disagree on where they are";
        return false;
    }
    return true;
}

bool readEnd(const ArchiveBytes& bytes, std::uint64_t endAt, const unsigned char* p,
             DirectoryPlace& place, std::string& unreadable)
{
    if (endAt >= kLocatorSize) {
        unsigned char marker[4];
        if (bytes.read(endAt - kLocatorSize, marker, 4) && isSignature(marker, 6, 7))
            return readZip64End(bytes, endAt - kLocatorSize, place, unreadable);
    }
    if (le16(p + 4) != 0 || le16(p + 6) != 0 || le16(p + 8) != le16(p + 10)) {
        unreadable = "it spans several disks";
        return false;
    }
    return placeDirectory(le16(p + 10), le32(p + 12), le32(p + 16), endAt, place, unreadable);
}

// The end record is the first one whose comment reaches exactly the end of the archive; one
// inside that comment is someone's attempt at a second view of the archive.
EndSearch findEnd(const ArchiveBytes& bytes)
{
    EndSearch search;
    if (bytes.size() < kEndRecordSize)
        return search;
    const std::size_t tailSize = static_cast<std::size_t>(
        std::min<std::uint64_t>(bytes.size(), kMaxCommentSize + kEndRecordSize));
    const std::uint64_t tailAt = bytes.size() - tailSize;
    std::string tail;
    if (!bytes.read(tailAt, tail, tailSize))
        return search;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(tail.data());
    std::optional<std::uint64_t> chosen;
    for (std::size_t i = tailSize - kEndRecordSize + 1; i-- > 0;) {
        const unsigned char* p = data + i;
        if (!isSignature(p, 5, 6))
            continue;
        search.found = true;
        const std::uint64_t endAt = tailAt + i;
        if (endAt + kEndRecordSize + le16(p + 20) != bytes.size())
            continue;
        // An earlier record whose comment reaches the end holds the later one in its comment.
        if (chosen)
            search.damage =
                "a second end record lies inside the comment of its end record; the "
                "comment's is ignored";
        chosen = endAt;
    }
    if (!chosen) {
        if (search.found)
            search.unreadable = "its end record does not match the archive's length";
        return search;
    }
    DirectoryPlace place;
    const unsigned char* p = data + (*chosen - tailAt);
    if (readEnd(bytes, *chosen, p, place, search.unreadable))
        search.place = place;
    return search;
}

// What the extra fields of one header say.
struct Extras {
    unsigned zip64Fields = 0;
    std::uint64_t size = kNoValue;
    std::uint64_t compressedSize = kNoValue;
    std::uint64_t offset = kNoValue;
    bool zip64Short = false;  // a value that was needed is missing
    std::optional<std::string> unicodeName;
    std::optional<std::int64_t> modified;
    std::optional<std::int64_t> accessed;
};

// The zip64 field holds, in this order, only the values whose 32-bit fields are all ones.
void readZip64Field(const unsigned char* p, std::size_t size, bool needSize, bool needCompressed,
                    bool needOffset, Extras& extras)
{
    std::size_t at = 0;
    const auto take = [&](bool needed, std::uint64_t& value) {
        if (!needed)
            return;
        if (at + 8 > size) {
            extras.zip64Short = true;
            return;
        }
        value = le64(p + at);
        at += 8;
    };
    take(needSize, extras.size);
    take(needCompressed, extras.compressedSize);
    take(needOffset, extras.offset);
}

void readTimes(const unsigned char* p, std::size_t size, Extras& extras)
{
    if (size < 1)
        return;
    const unsigned flags = p[0];
    std::size_t at = 1;
    if ((flags & 1) != 0 && at + 4 <= size) {
        extras.modified = static_cast<std::int32_t>(le32(p + at));
        at += 4;
    }
    if ((flags & 2) != 0 && at + 4 <= size)
        extras.accessed = static_cast<std::int32_t>(le32(p + at));
}

// Info-ZIP's Unicode path: used only while it still belongs to the name beside it (its CRC).
void readUnicodeName(const unsigned char* p, std::size_t size, const std::string& name,
                     Extras& extras)
{
    if (size < 5 || p[0] != 1 || le32(p + 1) != crc32Of(name.data(), name.size()))
        return;
    extras.unicodeName = std::string(reinterpret_cast<const char*>(p + 5), size - 5);
}

// A field that runs past the end, or padding of fewer than four bytes, ends the walk: writers
// pad extra fields (for alignment) and nothing in such a tail is used.
Extras readExtras(const unsigned char* p, std::size_t length, const std::string& name,
                  bool needSize, bool needCompressed, bool needOffset)
{
    Extras extras;
    for (std::size_t at = 0; at + 4 <= length;) {
        const std::uint16_t id = le16(p + at);
        const std::size_t size = le16(p + at + 2);
        at += 4;
        if (size > length - at)
            break;
        const unsigned char* field = p + at;
        switch (id) {
        case 0x0001:
            if (++extras.zip64Fields == 1)
                readZip64Field(field, size, needSize, needCompressed, needOffset, extras);
            break;
        case 0x5455: readTimes(field, size, extras); break;
        case 0x5855:
            if (size >= 8) {
                extras.accessed = static_cast<std::int32_t>(le32(field));
                extras.modified = static_cast<std::int32_t>(le32(field + 4));
            }
            break;
        case 0x7075: readUnicodeName(field, size, name, extras); break;
        default: break;
        }
        at += size;
    }
    return extras;
}

struct CentralRecords {
    std::vector<ZipRecord> records;
    std::string unreadable;
};

std::string zip64Trouble(const Extras& extras)
{
    if (extras.zip64Fields > 1)
        return "its central directory record holds " + std::to_string(extras.zip64Fields) +
               " zip64 fields";
    if (extras.zip64Short)
        return "its central directory record lacks the zip64 values it calls for";
    return std::string();
}

// The fields that a central record (from its byte 8) and a local header (from its byte 6) hold
// in the same order: flags, method, DOS time and date, CRC and the two 32-bit sizes.
template <class Header>
void readSharedFields(const unsigned char* p, Header& header)
{
    header.flags = le16(p);
    header.method = le16(p + 2);
    header.dosTime = le16(p + 4);
    header.dosDate = le16(p + 6);
    header.crc = le32(p + 8);
    header.compressedSize = le32(p + 12);
    header.size = le32(p + 16);
}

// A zip64 field's sizes stand for the 32-bit ones that it replaces.
template <class Header>
void takeZip64Sizes(const Extras& extras, Header& header)
{
    if (extras.size != kNoValue)
        header.size = extras.size;
    if (extras.compressedSize != kNoValue)
        header.compressedSize = extras.compressedSize;
}

// One central directory record at p (length bytes available); 0 when it is not one.
std::size_t readCentralRecord(const unsigned char* p, std::size_t length, std::uint64_t correction,
                              ZipRecord& record)
{
    if (length < kCentralRecordSize || !isSignature(p, 1, 2))
        return 0;
    const std::size_t nameLength = le16(p + 28);
    const std::size_t extraLength = le16(p + 30);
    const std::size_t commentLength = le16(p + 32);
    const std::size_t total = kCentralRecordSize + nameLength + extraLength + commentLength;
    if (total > length)
        return 0;
    record.system = p[5];
    readSharedFields(p + 8, record);
    record.externalAttributes = le32(p + 38);
    record.name.assign(reinterpret_cast<const char*>(p + kCentralRecordSize), nameLength);
    record.utf8Name = (record.flags & (1 << 11)) != 0;
    std::uint64_t offset = le32(p + 42);
    const Extras extras =
        readExtras(p + kCentralRecordSize + nameLength, extraLength, record.name,
                   record.size == kAll32, record.compressedSize == kAll32, offset == kAll32);
    record.damage = zip64Trouble(extras);
    if (le16(p + 34) != 0 && le16(p + 34) != 0xffff)
        record.damage = "it lies on another disk";
    takeZip64Sizes(extras, record);
    if (extras.offset != kNoValue)
        offset = extras.offset;
    record.headerAt = addSaturated(offset, correction);
    if (extras.unicodeName) {
        record.storedName.swap(record.name);
        record.name = *extras.unicodeName;
        record.utf8Name = true;
    }
    if (extras.modified) {
        record.hasModified = true;
        record.modified = *extras.modified;
    }
    return total;
}

// Read in blocks, so that a directory of millions of records is never held whole beside them.
CentralRecords readCentralDirectory(const ArchiveBytes& bytes, const DirectoryPlace& place)
{
    const std::size_t kBlock = 4 << 20;
    const std::size_t kLargestRecord = kCentralRecordSize + 3 * 65535;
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
        ZipRecord record;
        const std::size_t used =
            readCentralRecord(reinterpret_cast<const unsigned char*>(block.data()) + offset,
                              block.size() - offset, place.correction, record);
        if (used == 0) {
            central.unreadable = "its central directory is damaged after " +
                                 std::to_string(central.records.size()) + " records";
            return central;
        }
        central.records.push_back(std::move(record));
        at += used;
    }
    return central;
}

// What the local header at record.headerAt says, compared with the central record; sets
// dataAt, the local times, and damage on any disagreement. The end of the entry's span (after
// its data descriptor), or nothing when the local header cannot be read at all.
struct LocalHeader {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::string name;
    Extras extras;
    std::uint64_t dataAt = 0;
};

bool readLocalHeader(const ArchiveBytes& bytes, std::uint64_t at, LocalHeader& local)
{
    unsigned char p[kLocalHeaderSize];
    if (!bytes.read(at, p, sizeof p) || !isSignature(p, 3, 4))
        return false;
    readSharedFields(p + 6, local);
    const std::size_t nameLength = le16(p + 26);
    const std::size_t extraLength = le16(p + 28);
    std::string extra;
    if (!bytes.read(at + kLocalHeaderSize, local.name, nameLength) ||
        !bytes.read(at + kLocalHeaderSize + nameLength, extra, extraLength))
        return false;
    local.extras =
        readExtras(reinterpret_cast<const unsigned char*>(extra.data()), extraLength, local.name,
                   local.size == kAll32, local.compressedSize == kAll32, false);
    takeZip64Sizes(local.extras, local);
    local.dataAt = at + kLocalHeaderSize + nameLength + extraLength;
    return true;
}

// With a data descriptor the local header may leave a value zero; otherwise it must agree.
bool agrees(std::uint64_t local, std::uint64_t central, bool lengthAtEnd)
{
    return local == central || (lengthAtEnd && (local == 0 || local == kAll32));
}

std::string disagreement(const LocalHeader& local, const ZipRecord& record)
{
    const std::string& rawName = record.storedName.empty() ? record.name : record.storedName;
    const bool atEnd = (record.flags & kLengthAtEnd) != 0;
    const std::string prefix = "its local header and the central directory disagree on its ";
    if (local.name != rawName)
        return "its local header names it " + quotedName(local.name);
    if ((local.flags & (kLengthAtEnd | 1)) != (record.flags & (kLengthAtEnd | 1)))
        return prefix + "flags";
    if (local.method != record.method)
        return prefix + "compression method";
    if (local.extras.zip64Fields > 1)
        return "its local header holds " + std::to_string(local.extras.zip64Fields) +
               " zip64 fields";
    if (!agrees(local.crc, record.crc, atEnd))
        return prefix + "CRC";
    if (!agrees(local.compressedSize, record.compressedSize, atEnd))
        return prefix + "compressed size (" + std::to_string(record.compressedSize) + " and " +
               std::to_string(local.compressedSize) + " bytes)";
    if (!agrees(local.size, record.size, atEnd))
        return prefix + "size (" + std::to_string(record.size) + " and " +
               std::to_string(local.size) + " bytes)";
    return std::string();
}

// The data descriptor after the data: with or without its signature, with 32- or 64-bit sizes.
// The form whose values match the central directory is the one there. matched is false when
// none does; the length is then the one its signature and the local zip64 field suggest, so
// that a damaged entry still claims its bytes when overlaps are judged.
std::uint64_t descriptorLength(const ArchiveBytes& bytes, std::uint64_t at, std::uint64_t limit,
                               const ZipRecord& record, bool localZip64, bool& matched)
{
    unsigned char p[24];
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof p, limit > at ? limit - at : 0));
    matched = false;
    if (!bytes.read(at, p, available))
        return 0;
    const bool signature = available >= 4 && isSignature(p, 7, 8);
    const std::size_t skip = signature ? 4 : 0;
    const auto fits = [&](std::size_t length) { return skip + length <= available; };
    const unsigned char* q = p + skip;
    const bool crcMatches = fits(4) && le32(q) == record.crc;
    const bool wide = fits(20) && crcMatches && le64(q + 4) == record.compressedSize &&
                      le64(q + 12) == record.size;
    const bool narrow = fits(12) && crcMatches && le32(q + 4) == record.compressedSize &&
                        le32(q + 8) == record.size;
    matched = true;
    if (wide && !narrow)
        return skip + 20;
    if (narrow)
        return skip + 12;
    // The sizes alone may disagree: the data is then measured against the central directory.
    if (fits(12) && crcMatches && le32(q + 4) == (record.compressedSize & kAll32))
        return skip + (localZip64 && fits(20) ? 20 : 12);
    matched = false;
    return skip + (localZip64 ? 20 : 12);
}

// Where the data starts and the times, which only the local header tells in full.
void takeLocalPlaceAndTimes(const LocalHeader& local, ZipRecord& record)
{
    record.dataAt = local.dataAt;
    record.dosTime = local.dosTime;
    record.dosDate = local.dosDate;
    if (local.extras.modified) {
        record.hasModified = true;
        record.modified = *local.extras.modified;
    }
    if (local.extras.accessed) {
        record.hasAccessed = true;
        record.accessed = *local.extras.accessed;
    }
}

// Fills in what the local header adds; the end of the entry's span.
std::uint64_t checkAgainstLocal(const ArchiveBytes& bytes, std::uint64_t directoryStart,
                                ZipRecord& record)
{
    LocalHeader local;
    if (!readLocalHeader(bytes, record.headerAt, local)) {
        if (record.damage.empty())
            record.damage = "its local header is missing";
        return record.headerAt + 1;
    }
    if (record.damage.empty())
        record.damage = disagreement(local, record);
    takeLocalPlaceAndTimes(local, record);
    const std::uint64_t dataEnd = addSaturated(record.dataAt, record.compressedSize);
    // A local header that claims more data than the central directory is judged by its claim
    // too: the bomb whose central directory says 0 bytes is still a bomb.
    const std::uint64_t claimed = (record.flags & kLengthAtEnd) == 0
                                      ? addSaturated(record.dataAt, local.compressedSize)
                                      : dataEnd;
    if (claimed > dataEnd)
        return std::min(claimed, directoryStart);
    if (dataEnd > directoryStart) {
        if (record.damage.empty())
            record.damage = "its data runs into the central directory";
        return std::min(dataEnd, directoryStart);
    }
    if ((record.flags & kLengthAtEnd) == 0)
        return dataEnd;
    bool matched = false;
    const std::uint64_t length = descriptorLength(bytes, dataEnd, directoryStart, record,
                                                  local.extras.zip64Fields != 0, matched);
    if (!matched && record.damage.empty())
        record.damage = "its data descriptor disagrees with the central directory";
    return dataEnd + length;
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
    std::size_t widest = 0;  // of the records kept so far, the one whose span ends last
    for (std::size_t k = 0; k < byOffset.size(); ++k) {
        ZipRecord& record = records[byOffset[k]];
        if (!directory.records.empty() && directory.records.back().headerAt == record.headerAt) {
            duplicates.add(duplicateMessage(directory.records.back(), record));
            continue;
        }
        const std::uint64_t end = checkAgainstLocal(bytes, place.start, record);
        // The first overlap refuses the archive; the records stay, for a listing to show.
        if (!directory.records.empty() && record.headerAt < widestEnd && directory.refusal.empty())
            directory.refusal = overlapRefusal(record, directory.records[widest]);
        directory.records.push_back(std::move(record));
        if (directory.records.size() == 1 || end > widestEnd) {
            widestEnd = end;
            widest = directory.records.size() - 1;
        }
    }
    duplicates.close(" more entries share a local header with another entry; they are ignored");
}

// Where a stored entry whose size only its data descriptor gives ends: the first signed
// descriptor whose compressed size is the distance to it. kNoValue when there is none.
std::uint64_t findStoredEnd(const ArchiveBytes& bytes, std::uint64_t dataAt)
{
    const std::size_t block = 1 << 20;
    std::string window;
    for (std::uint64_t at = dataAt; at < bytes.size();) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - at, block + 16));
        if (size < 16 || !bytes.read(at, window, size))
            return kNoValue;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(window.data());
        for (std::size_t i = 0; i + 16 <= size; ++i)
            if (isSignature(p + i, 7, 8) && le32(p + i + 8) == at + i - dataAt)
                return at + i;
        at += size - 15;
    }
    return kNoValue;
}

// The sizes that a data descriptor at at gives an entry of a walk; false when none is there.
bool readWalkDescriptor(const ArchiveBytes& bytes, std::uint64_t at, bool zip64, ZipRecord& record,
                        std::uint64_t& end)
{
    unsigned char p[24];
    const std::size_t want = zip64 ? 24 : 16;
    if (!bytes.read(at, p, want))
        return false;
    const std::size_t skip = isSignature(p, 7, 8) ? 4 : 0;
    const unsigned char* q = p + skip;
    record.crc = le32(q);
    const std::uint64_t compressed = zip64 ? le64(q + 4) : le32(q + 4);
    record.size = zip64 ? le64(q + 12) : le32(q + 8);
    end = at + skip + (zip64 ? 20 : 12);
    return compressed == record.compressedSize;
}

// An entry of a walk whose size its data descriptor gives: measured by decoding (deflate) or
// by finding the descriptor (stored). False when it cannot be.
bool measureWalkEntry(const ArchiveBytes& bytes, const ReadAt& readAt, const LocalHeader& local,
                      ZipRecord& record, std::uint64_t& end)
{
    if (record.method == 8) {
        if (!measureDeflate(readAt, record.dataAt, bytes.size() - record.dataAt,
                            record.compressedSize))
            return false;
    } else if (record.method == 0) {
        const std::uint64_t found = findStoredEnd(bytes, record.dataAt);
        if (found == kNoValue)
            return false;
        record.compressedSize = found - record.dataAt;
    } else {
        return false;
    }
    const std::uint64_t at = record.dataAt + record.compressedSize;
    return readWalkDescriptor(bytes, at, local.extras.zip64Fields != 0, record, end) ||
           readWalkDescriptor(bytes, at, false, record, end);
}

ZipRecord walkRecord(const LocalHeader& local, std::uint64_t at)
{
    ZipRecord record;
    record.name = local.extras.unicodeName ? *local.extras.unicodeName : local.name;
    record.utf8Name = local.extras.unicodeName || (local.flags & (1 << 11)) != 0;
    record.flags = local.flags;
    record.method = local.method;
    record.crc = local.crc;
    record.compressedSize = local.compressedSize;
    record.size = local.size;
    record.headerAt = at;
    takeLocalPlaceAndTimes(local, record);
    return record;
}

// An archive without a central directory (cut short, or never finished): its local headers one
// after the other, each entry measured by its own header or data descriptor. The walk ends at
// the first entry that cannot be measured, which is reported as damaged.
void walkLocalHeaders(const ArchiveBytes& bytes, const ReadAt& readAt, ZipDirectory& directory)
{
    for (std::uint64_t at = 0;;) {
        LocalHeader local;
        if (!readLocalHeader(bytes, at, local))
            return;  // the central directory, or whatever lies after the last entry
        ZipRecord record = walkRecord(local, at);
        std::uint64_t end = addSaturated(record.dataAt, record.compressedSize);
        const bool measured = (local.flags & kLengthAtEnd) == 0
                                  ? end <= bytes.size()
                                  : measureWalkEntry(bytes, readAt, local, record, end);
        if (!measured) {
            record.damage = "the archive is truncated inside its data";
            directory.records.push_back(std::move(record));
            return;
        }
        directory.records.push_back(std::move(record));
        at = end;
    }
}

bool startsWithLocalHeader(const ArchiveBytes& bytes)
{
    unsigned char p[4];
    return bytes.read(0, p, 4) && isSignature(p, 3, 4);
}

}  // namespace

ZipDirectory readZipDirectory(std::uint64_t archiveSize, const ReadAt& readAt)
{
    const ArchiveBytes bytes(archiveSize, readAt);
    ZipDirectory directory;
    const EndSearch end = findEnd(bytes);
    if (!end.place) {
        if (!end.found && startsWithLocalHeader(bytes))
            walkLocalHeaders(bytes, readAt, directory);
        else
            directory.unreadable = end.unreadable.empty()
                                       ? "it has no end of central directory record"
                                       : end.unreadable;
        return directory;
    }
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
