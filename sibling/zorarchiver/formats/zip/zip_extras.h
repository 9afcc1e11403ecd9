// The extra fields of a central record or a local header that the reader uses: zip64 sizes and
// offset, times (extended timestamp, Info-ZIP Unix, NTFS), the Unicode path, and AES.
#ifndef ZORARCHIVER_ZIP_EXTRAS_H
#define ZORARCHIVER_ZIP_EXTRAS_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace zorarchiver {

const std::uint64_t kNoValue = std::numeric_limits<std::uint64_t>::max();

// Seconds since 1970 in UTC, with the nanoseconds the field keeps.
struct ExtraTime {
    std::int64_t seconds = 0;
    long nanoseconds = 0;
};

// The AES extra field: the method inside, the key's strength (1 to 3), AE-1 or AE-2.
struct AesField {
    std::uint16_t vendorVersion = 0;
    std::uint8_t strength = 0;
    std::uint16_t method = 0;
};

struct Extras {
    unsigned zip64Fields = 0;
    std::uint64_t size = kNoValue;
    std::uint64_t compressedSize = kNoValue;
    std::uint64_t offset = kNoValue;
    bool zip64Short = false;  // a value the record's fields call for is missing
    std::optional<std::string> unicodeName;
    // The NTFS field's times are exact, so they win over the extended timestamp's.
    std::optional<ExtraTime> modified;
    std::optional<ExtraTime> accessed;
    std::optional<AesField> aes;
};

// Which values the zip64 field must hold: those whose 32-bit fields are all ones, in this order.
struct Zip64Needs {
    bool size = false;
    bool compressedSize = false;
    bool offset = false;
};

// The fields of the extra block at p (length bytes) of a record named name. A field that runs
// past the block, or padding of fewer than four bytes, ends the walk: writers pad extra blocks
// (for alignment) and nothing in such a tail is used.
Extras readExtras(const unsigned char* p, std::size_t length, const std::string& name,
                  const Zip64Needs& needs);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_EXTRAS_H
