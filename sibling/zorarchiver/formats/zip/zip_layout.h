// The zip format's constants in one place: record signatures and fixed lengths, the flag bits,
// the extra fields read, the compression methods and the systems of "version made by".
#ifndef ZORARCHIVER_ZIP_LAYOUT_H
#define ZORARCHIVER_ZIP_LAYOUT_H

#include <cstddef>
#include <cstdint>

namespace zorarchiver {
namespace zip {

const std::uint32_t kLocalHeaderSignature = 0x04034b50;    // "PK\3\4"
const std::uint32_t kCentralRecordSignature = 0x02014b50;  // "PK\1\2"
const std::uint32_t kEndRecordSignature = 0x06054b50;      // "PK\5\6"
const std::uint32_t kZip64EndSignature = 0x06064b50;       // "PK\6\6"
const std::uint32_t kZip64LocatorSignature = 0x07064b50;   // "PK\6\7"
const std::uint32_t kDescriptorSignature = 0x08074b50;     // "PK\7\8"

// The fixed part of each record, before its variable-length fields.
const std::size_t kLocalHeaderSize = 30;
const std::size_t kCentralRecordSize = 46;
const std::size_t kEndRecordSize = 22;
const std::size_t kZip64EndSize = 56;
const std::size_t kZip64LocatorSize = 20;
const std::size_t kMaxFieldLength = 65535;  // of a name, an extra block or a comment

// A 32-bit field of all ones says the zip64 extra field holds the value.
const std::uint32_t kInZip64 = 0xffffffff;

// General purpose flag bits.
const std::uint16_t kFlagEncrypted = 1 << 0;
const std::uint16_t kFlagLzmaEndMarker = 1 << 1;
const std::uint16_t kFlagLengthAtEnd = 1 << 3;  // sizes and CRC in a data descriptor
const std::uint16_t kFlagStrongEncryption = 1 << 6;
const std::uint16_t kFlagUtf8 = 1 << 11;

// Extra field IDs.
const std::uint16_t kExtraZip64 = 0x0001;
const std::uint16_t kExtraNtfs = 0x000a;
const std::uint16_t kExtraExtendedTime = 0x5455;  // "UT"
const std::uint16_t kExtraInfoZipUnix = 0x5855;   // "UX", the old form of the times
const std::uint16_t kExtraUnicodePath = 0x7075;   // "up"
const std::uint16_t kExtraAes = 0x9901;

// Compression methods.
const std::uint16_t kMethodStored = 0;
const std::uint16_t kMethodDeflated = 8;
const std::uint16_t kMethodDeflate64 = 9;
const std::uint16_t kMethodBzip2 = 12;
const std::uint16_t kMethodLzma = 14;
const std::uint16_t kMethodZstdOld = 20;
const std::uint16_t kMethodZstd = 93;
const std::uint16_t kMethodXz = 95;
const std::uint16_t kMethodPpmd = 98;
const std::uint16_t kMethodAes = 99;  // the real method is in the AES extra field

// The system byte of "version made by".
const std::uint8_t kSystemDos = 0;
const std::uint8_t kSystemUnix = 3;

}  // namespace zip
}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_LAYOUT_H
