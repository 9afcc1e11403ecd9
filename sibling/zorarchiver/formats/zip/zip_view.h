// The one view of a zip that every part of zorarchiver works from: each entry as its records
// agree on it (ZipRecord) and what is wrong beyond one entry (ZipDirectory). zip_directory.h
// builds it; it is then only read, by any number of threads.
#ifndef ZORARCHIVER_ZIP_VIEW_H
#define ZORARCHIVER_ZIP_VIEW_H

#include "zip_damage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace zorarchiver {

// Reads size bytes at offset into into; false when they cannot all be read.
typedef std::function<bool(std::uint64_t offset, void* into, std::size_t size)> ReadAt;

enum class ZipEncryption { None, ZipCrypto, Aes };

// One entry as its two headers agree on it.
struct ZipRecord {
    std::string name;        // the archive's bytes (the Unicode path field's, when it holds one)
    bool utf8Name = false;   // the name is UTF-8 (general purpose flag bit 11, or that field)
    std::string storedName;  // the name field's bytes, when the Unicode path field replaced them
    std::uint16_t flags = 0;
    std::uint16_t headerMethod = 0;  // the headers' method field, 99 for AES
    // The compression method of the data: for AES, the one its extra field names (the
    // headers' field then says 99).
    std::uint16_t method = 0;
    ZipEncryption encryption = ZipEncryption::None;
    std::uint8_t aesStrength = 0;  // AES: 1, 2 or 3 for 128-, 192- and 256-bit keys
    std::uint8_t aesVersion = 0;   // AES: 1 (AE-1, the CRC kept) or 2 (AE-2, the CRC zero)
    std::string comment;           // the central record's comment field
    std::uint8_t system = 0;       // the "version made by" system: 0 DOS, 3 Unix
    std::uint32_t externalAttributes = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t headerAt = 0;  // the local header
    std::uint64_t dataAt = 0;    // the first byte of the data
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    bool hasModified = false;  // an extra field gave the times since 1970, in UTC
    std::int64_t modified = 0;
    long modifiedNanoseconds = 0;
    bool hasAccessed = false;
    std::int64_t accessed = 0;
    long accessedNanoseconds = 0;
    // The headers or the data descriptor disagree, so nothing of this entry is read.
    RecordDamage damage;

    bool encrypted() const { return (flags & 1) != 0; }
    // The times of the extra fields, to tell whether the local header changed them.
    typedef std::tuple<bool, std::int64_t, long, bool, std::int64_t, long> Times;
    Times times() const
    {
        return Times(hasModified, modified, modifiedNanoseconds, hasAccessed, accessed,
                     accessedNanoseconds);
    }
    void setTimes(const Times& times)
    {
        std::tie(hasModified, modified, modifiedNanoseconds, hasAccessed, accessed,
                 accessedNanoseconds) = times;
    }
    // The sizes and CRC follow the data in a data descriptor (general purpose flag bit 3).
    bool lengthAtEnd() const { return (flags & (1 << 3)) != 0; }
};

// The view of every entry, held compactly: the central directory's bytes once, and per entry
// where its record lies and what only its local header told (where the data starts, the
// times); the rest of a ZipRecord is read again from those bytes when it is asked for, so a
// million entries cost little more than their records.
class ZipDirectory {
public:
    // The entries, in the order of their data in the archive, each span [headerAt, end of its
    // data or data descriptor) apart from every other.
    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    // Entry index, read again from its records.
    ZipRecord record(std::size_t index) const;
    // What the listing and the plan ask of every entry, without reading its record whole.
    std::uint64_t compressedSize(std::size_t index) const;
    const RecordDamage& damage(std::size_t index) const { return slots_[index].damage; }
    void setDamage(std::size_t index, ZipProblem problem);

    // The central directory's bytes, kept for the records that point into them; correction is
    // added to every local header's offset.
    void holdCentralBytes(std::string bytes, std::uint64_t correction);
    // The record at centralAt of the held bytes, as its central record alone describes it.
    ZipRecord recordAt(std::uint64_t centralAt) const;
    // A record read from the held bytes at centralAt, once checked against its local header;
    // localTimes: that header gave times its central record does not hold.
    void addCentral(std::uint64_t centralAt, const ZipRecord& checked, bool localTimes);
    void reserve(std::size_t records) { slots_.reserve(records); }
    // A record that no central record describes (what a walk of the local headers found).
    void addWhole(ZipRecord record);

    // What is wrong beyond one entry, in the order found: reachOf(kind) says what each stops
    // (nothing read, the archive refused, or a message with the entries still extracting).
    std::vector<ZipProblem> problems;
    std::string comment;  // the end record's comment
    // False when the central directory could not be found and the entries are what a walk of
    // the local headers recovered: the archive is then damaged, whatever extracts.
    bool complete = true;

private:
    // The times of an extra field of a local header, which the central record may not hold.
    struct LocalTimes {
        std::size_t index;
        ZipRecord::Times times;
    };
    struct Slot {
        std::uint64_t at : 62;         // into centralBytes_, or into whole_
        std::uint64_t whole : 1;       // at is into whole_
        std::uint64_t localTimes : 1;  // localTimes_ holds the entry's
        std::uint32_t dataOffset = 0;  // from the local header; kNoData when it was not read
        std::uint16_t dosTime = 0;
        std::uint16_t dosDate = 0;
        RecordDamage damage;

        Slot() : at(0), whole(0), localTimes(0) {}
    };
    static constexpr std::uint32_t kNoData = ~std::uint32_t{0};
    static constexpr std::uint64_t kAtMask = (std::uint64_t{1} << 62) - 1;

    std::string centralBytes_;
    std::uint64_t correction_ = 0;
    std::vector<Slot> slots_;
    std::vector<LocalTimes> localTimes_;  // by index, rising
    std::vector<ZipRecord> whole_;
};

// The first problem of the directory that reaches as far as reach; null when there is none.
const ZipProblem* firstProblem(const ZipDirectory& directory, DamageReach reach);

// How many of one kind of damage are spelt out before the rest is counted in one message.
const std::size_t kDamageShown = 5;

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_VIEW_H
