/*
 * Turns raw bytes into the records of a zip. The readers of signed records test the signature
 * first, then take fields from a FieldCursor in the order they lie, so the sequence of calls is
 * the layout, and moving one misreads what follows. Whether the bytes sufficed is asked once, at
 * the end, so a record is only to be used after success. Sizes and offsets marked kInZip64 are
 * looked for in the extra block, whose values then replace them.
 */
#include "zip_records.h"

#include "field_cursor.h"
#include "zip_layout.h"

namespace zorarchiver {
namespace {

// Flags, method, times, CRC and the two 32-bit sizes: the same order in both headers.
void readSharedFields(FieldCursor& cursor, HeaderFields& header)
{
    header.flags = cursor.u16();
    header.method = cursor.u16();
    header.dosTime = cursor.u16();
    header.dosDate = cursor.u16();
    header.crc = cursor.u32();
    header.compressedSize = cursor.u32();
    header.size = cursor.u32();
}

// A zip64 field's sizes stand for the 32-bit ones that it replaces.
void takeZip64Sizes(HeaderFields& header)
{
    // Each size is replaced on its own: an extra block that gives only one leaves the other as the
    // header had it.
    if (header.extras.size != kNoValue)
        header.size = header.extras.size;
    if (header.extras.compressedSize != kNoValue)
        header.compressedSize = header.extras.compressedSize;
}

// Notes which values the zip64 field has to supply. It must run before takeZip64Sizes, which
// overwrites the markers compared here. A local header has no offset field, so its caller passes
// false.
Zip64Needs needsOf(const HeaderFields& header, bool offset)
{
    Zip64Needs needs;
    needs.size = header.size == zip::kInZip64;
    needs.compressedSize = header.compressedSize == zip::kInZip64;
    needs.offset = offset;
    return needs;
}

}  // namespace

bool startsWith(const unsigned char* p, std::size_t size, std::uint32_t signature)
{
    // The size is tested first, so fewer than four bytes give false without p being read.
    return size >= 4 && FieldCursor(p, 4).u32() == signature;
}

bool readEndRecord(const unsigned char* p, std::size_t size, EndRecord& record)
{
    FieldCursor cursor(p, size);
    if (cursor.u32() != zip::kEndRecordSignature)
        return false;
    record.disk = cursor.u16();
    record.directoryDisk = cursor.u16();
    record.entriesOnDisk = cursor.u16();
    record.entries = cursor.u16();
    record.directorySize = cursor.u32();
    record.directoryOffset = cursor.u32();
    record.commentLength = cursor.u16();
    // The comment's bytes are not read, so true does not say that commentLength of them follow.
    return cursor.ok();
}

bool readZip64Locator(const unsigned char* p, std::size_t size, Zip64Locator& locator)
{
    FieldCursor cursor(p, size);
    if (cursor.u32() != zip::kZip64LocatorSignature)
        return false;
    locator.directoryDisk = cursor.u32();
    locator.endOffset = cursor.u64();
    locator.disks = cursor.u32();
    return cursor.ok();
}

bool readZip64End(const unsigned char* p, std::size_t size, Zip64End& record)
{
    FieldCursor cursor(p, size);
    if (cursor.u32() != zip::kZip64EndSignature)
        return false;
    // Only stored: the fields below are read whatever length it claims.
    record.recordSize = cursor.u64();
    cursor.skip(4);  // versions made by and needed
    record.disk = cursor.u32();
    record.directoryDisk = cursor.u32();
    record.entriesOnDisk = cursor.u64();
    record.entries = cursor.u64();
    record.directorySize = cursor.u64();
    record.directoryOffset = cursor.u64();
    return cursor.ok();
}

std::size_t readCentralRecord(const unsigned char* p, std::size_t size, CentralRecord& record)
{
    FieldCursor cursor(p, size);
    if (cursor.u32() != zip::kCentralRecordSignature)
        return 0;
    cursor.skip(1);  // the version of the zip format the writer followed
    record.system = cursor.u8();
    cursor.skip(2);  // version needed to extract
    readSharedFields(cursor, record);
    const std::size_t nameLength = cursor.u16();
    const std::size_t extraLength = cursor.u16();
    const std::size_t commentLength = cursor.u16();
    record.disk = cursor.u16();
    cursor.skip(2);  // internal attributes
    record.externalAttributes = cursor.u32();
    record.headerOffset = cursor.u32();
    record.name = cursor.text(nameLength);
    const unsigned char* extra = cursor.bytes(extraLength);
    record.comment = cursor.text(commentLength);
    // Checked before the extra block is parsed, since the three lengths come from the archive and
    // may run past size.
    if (!cursor.ok())
        return 0;
    // The name has to be read by now, because readExtras takes it along with the block.
    record.extras = readExtras(extra, extraLength, record.name,
                               needsOf(record, record.headerOffset == zip::kInZip64));
    takeZip64Sizes(record);
    if (record.extras.offset != kNoValue)
        record.headerOffset = record.extras.offset;
    // The fixed part is 46 bytes, so a 5-byte name with no extra block or comment gives 51, the
    // step to whatever follows.
    return cursor.offset();
}

bool readLocalHeaderStart(const unsigned char* p, std::size_t size, LocalHeader& header)
{
    FieldCursor cursor(p, size);
    if (cursor.u32() != zip::kLocalHeaderSignature)
        return false;
    cursor.skip(2);  // version needed to extract
    readSharedFields(cursor, header);
    header.nameLength = cursor.u16();
    header.extraLength = cursor.u16();
    // Needs 30 bytes, signature included; the name and extra block may still be unread.
    return cursor.ok();
}

void readLocalHeaderRest(const unsigned char* p, std::size_t size, LocalHeader& header)
{
    FieldCursor cursor(p, size);
    header.name = cursor.text(header.nameLength);
    const unsigned char* extra = cursor.bytes(header.extraLength);
    // Without the extra bytes the header keeps its 32-bit sizes; the name has been set already.
    if (extra == nullptr)
        return;
    header.extras = readExtras(extra, header.extraLength, header.name, needsOf(header, false));
    takeZip64Sizes(header);
}

bool readDataDescriptor(const unsigned char* p, std::size_t size, bool wide,
                        DataDescriptor& descriptor)
{
    FieldCursor cursor(p, size);
    // The signature is optional, so the first four bytes decide. The length comes to 12 or 16
    // bytes with 32-bit sizes, and 20 or 24 when wide.
    descriptor.signed_ = startsWith(p, size, zip::kDescriptorSignature);
    if (descriptor.signed_)
        cursor.skip(4);
    descriptor.crc = cursor.u32();
    descriptor.compressedSize = wide ? cursor.u64() : cursor.u32();
    descriptor.size = wide ? cursor.u64() : cursor.u32();
    descriptor.length = cursor.offset();
    return cursor.ok();
}

}  // namespace zorarchiver
