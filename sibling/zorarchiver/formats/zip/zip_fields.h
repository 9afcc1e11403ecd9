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

// The CRC-32 of zip (and gzip), continued from crc.
std::uint32_t crc32Of(const void* data, std::size_t size, std::uint32_t crc = 0);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_FIELDS_H
