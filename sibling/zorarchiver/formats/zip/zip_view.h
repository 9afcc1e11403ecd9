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
    // The sizes and CRC follow the data in a data descriptor (general purpose flag bit 3).
    bool lengthAtEnd() const { return (flags & (1 << 3)) != 0; }
};

struct ZipDirectory {
    // In the order of their data in the archive, each span [headerAt, end of its data or data
    // descriptor) apart from every other.
    std::vector<ZipRecord> records;
    // What is wrong beyond one entry, in the order found: reachOf(kind) says what each stops
    // (nothing read, the archive refused, or a message with the entries still extracting).
    std::vector<ZipProblem> problems;
    std::string comment;  // the end record's comment
    // False when the central directory could not be found and the entries are what a walk of
    // the local headers recovered: the archive is then damaged, whatever extracts.
    bool complete = true;
};

// The first problem of the directory that reaches as far as reach; null when there is none.
const ZipProblem* firstProblem(const ZipDirectory& directory, DamageReach reach);

// How many of one kind of damage are spelt out before the rest is counted in one message.
const std::size_t kDamageShown = 5;

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_VIEW_H
