// The little-endian fields and signatures of zip records.
#ifndef ZORARCHIVER_ZIP_FIELDS_H
#define ZORARCHIVER_ZIP_FIELDS_H

#include <cstddef>
#include <cstdint>

namespace zorarchiver {

inline std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(le16(p)) | static_cast<std::uint32_t>(le16(p + 2)) << 16;
}

inline std::uint64_t le64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

// "PK" followed by two bytes: 1 2 a central record, 3 4 a local header, 5 6 the end record,
// 6 6 and 6 7 the zip64 end record and its locator, 7 8 a data descriptor.
inline bool isSignature(const unsigned char* p, char third, char fourth)
{
    return p[0] == 'P' && p[1] == 'K' && p[2] == third && p[3] == fourth;
}

// The CRC-32 of zip (and gzip), continued from crc.
std::uint32_t crc32Of(const void* data, std::size_t size, std::uint32_t crc = 0);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_FIELDS_H
