// The records of a zip, each read from its bytes by one function, field by field in the order
// they lie; nothing here compares one record with another.
#ifndef ZORARCHIVER_ZIP_RECORDS_H
#define ZORARCHIVER_ZIP_RECORDS_H

#include "zip_extras.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorarchiver {

struct EndRecord {
    std::uint16_t disk = 0;
    std::uint16_t directoryDisk = 0;
    std::uint16_t entriesOnDisk = 0;
    std::uint16_t entries = 0;
    std::uint32_t directorySize = 0;
    std::uint32_t directoryOffset = 0;
    std::uint16_t commentLength = 0;
};

struct Zip64Locator {
    std::uint32_t directoryDisk = 0;
    std::uint64_t endOffset = 0;
    std::uint32_t disks = 0;
};

struct Zip64End {
    std::uint64_t recordSize = 0;  // what follows this field
    std::uint32_t disk = 0;
    std::uint32_t directoryDisk = 0;
    std::uint64_t entriesOnDisk = 0;
    std::uint64_t entries = 0;
    std::uint64_t directorySize = 0;
    std::uint64_t directoryOffset = 0;
};

// What a central record and a local header both hold, from "version needed" on.
struct HeaderFields {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;  // the zip64 field's, where it gives one
    std::uint64_t size = 0;
    std::string name;  // the name field's bytes
    Extras extras;
};

struct CentralRecord : HeaderFields {
    std::uint8_t system = 0;  // of "version made by"
    std::uint32_t disk = 0;
    std::uint32_t externalAttributes = 0;
    std::uint64_t headerOffset = 0;  // the zip64 field's, where it gives one
    std::string comment;
};

struct LocalHeader : HeaderFields {
    std::size_t nameLength = 0;
    std::size_t extraLength = 0;
    std::uint64_t dataAt = 0;  // the archive's offset of the data, once the whole header is read
};

struct DataDescriptor {
    bool signed_ = false;  // it starts with its optional signature
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::size_t length = 0;  // its bytes, signature included
};

// Each takes the record's bytes from its signature on; false when they are not that record.
bool readEndRecord(const unsigned char* p, std::size_t size, EndRecord& record);
bool readZip64Locator(const unsigned char* p, std::size_t size, Zip64Locator& locator);
bool readZip64End(const unsigned char* p, std::size_t size, Zip64End& record);
// The record's whole length, or 0 when the bytes hold no complete central record.
std::size_t readCentralRecord(const unsigned char* p, std::size_t size, CentralRecord& record);
// The fixed part only: the lengths of the name and extra block that follow it.
bool readLocalHeaderStart(const unsigned char* p, std::size_t size, LocalHeader& header);
// The name and extra block that follow the fixed part.
void readLocalHeaderRest(const unsigned char* p, std::size_t size, LocalHeader& header);
// A data descriptor with 64-bit sizes (wide) or 32-bit ones, with or without its signature.
bool readDataDescriptor(const unsigned char* p, std::size_t size, bool wide,
                        DataDescriptor& descriptor);

// Whether p starts with the signature.
bool startsWith(const unsigned char* p, std::size_t size, std::uint32_t signature);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_RECORDS_H
