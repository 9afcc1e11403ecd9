/*
 * Walks an extra block field by field and gathers what the zip reader uses into one Extras.
 * readExtras cuts out each field by its id and length and hands it to the reader for that id,
 * which checks the length itself. A value that no field supplies stays kNoValue or an empty
 * optional. Trouble with zip64 is only recorded, as a count and a flag, for the record checks to
 * turn into damage.
 */
#include "zip_extras.h"

#include "field_cursor.h"
#include "zip_fields.h"
#include "zip_layout.h"

namespace zorarchiver {
namespace {

void readZip64Field(FieldCursor field, const Zip64Needs& needs, Extras& extras)
{
    // The values carry no tags, so what a position means depends on needs alone: with size and
    // offset needed but not compressedSize, bytes 0 to 7 are the size and bytes 8 to 15 the
    // offset. Calling take in another order, or with needs that don't match the record, would
    // assign the wrong numbers.
    const auto take = [&](bool needed, std::uint64_t& value) {
        if (!needed)
            return;
        if (field.remaining() < 8) {
            extras.zip64Short = true;
            return;
        }
        value = field.u64();
    };
    take(needs.size, extras.size);
    take(needs.compressedSize, extras.compressedSize);
    take(needs.offset, extras.offset);
}

// The 32-bit times of Unix fields are unsigned: 2038 and later, never 1901.
ExtraTime unixTime(std::uint32_t seconds)
{
    ExtraTime time;
    time.seconds = seconds;
    return time;
}

void readExtendedTime(FieldCursor field, Extras& extras)
{
    const unsigned flags = field.u8();
    if ((flags & 1) != 0 && field.remaining() >= 4 && !extras.modified)
        extras.modified = unixTime(field.u32());
    if ((flags & 2) != 0 && field.remaining() >= 4 && !extras.accessed)
        extras.accessed = unixTime(field.u32());
}

void readInfoZipUnix(FieldCursor field, Extras& extras)
{
    if (field.remaining() < 8)
        return;
    // The access time comes first here. Both are read before either is tested, so a time already
    // known doesn't shift the other.
    const std::uint32_t accessed = field.u32();
    const std::uint32_t modified = field.u32();
    if (!extras.accessed)
        extras.accessed = unixTime(accessed);
    if (!extras.modified)
        extras.modified = unixTime(modified);
}

// Windows' FILETIME: 100 ns ticks since 1601.
ExtraTime fromFileTime(std::uint64_t ticks)
{
    const std::uint64_t kTicksPerSecond = 10000000;
    const std::int64_t kSecondsFrom1601To1970 = 11644473600;
    ExtraTime time;
    // The division comes before the cast, so even the largest tick count fits. A time before 1970
    // gets negative seconds and still counts nanoseconds forward: 116444735995000000 ticks give -1
    // s and 500000000 ns.
    time.seconds = static_cast<std::int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
    time.nanoseconds = static_cast<long>(ticks % kTicksPerSecond) * 100;
    return time;
}

// Four reserved bytes, then tagged attributes; tag 1 holds the modification, access and
// creation times.
void readNtfs(FieldCursor field, Extras& extras)
{
    field.skip(4);
    while (field.remaining() >= 4) {
        const std::uint16_t tag = field.u16();
        const std::uint16_t size = field.u16();
        // The three times take 8 bytes each, hence 24.
        if (tag != 1 || size < 24 || field.remaining() < size) {
            field.skip(size);
            continue;
        }
        const std::uint64_t modified = field.u64();
        const std::uint64_t accessed = field.u64();
        // Zero counts as not set, so a time from another field can still stand.
        if (modified != 0)
            extras.modified = fromFileTime(modified);
        if (accessed != 0)
            extras.accessed = fromFileTime(accessed);
        return;
    }
}

// Info-ZIP's Unicode path: used only while it still belongs to the name beside it (its CRC),
// and only when it names something. Version 0 is read as unzip and bsdtar read it.
void readUnicodePath(FieldCursor field, const std::string& name, Extras& extras)
{
    // One byte of version, four of CRC and at least one of name.
    if (field.remaining() < 6)
        return;
    const unsigned version = field.u8();
    if (version > 1 || field.u32() != crc32Of(name.data(), name.size()))
        return;
    extras.unicodeName = field.text(field.remaining());
}

void readAes(FieldCursor field, Extras& extras)
{
    if (field.remaining() < 7)
        return;
    AesField aes;
    aes.vendorVersion = field.u16();
    const std::uint16_t vendor = field.u16();
    aes.strength = field.u8();
    aes.method = field.u16();
    if (vendor == 0x4541)  // "AE"
        extras.aes = aes;
}

}  // namespace

Extras readExtras(const unsigned char* p, std::size_t length, const std::string& name,
                  const Zip64Needs& needs)
{
    Extras extras;
    FieldCursor block(p, length);
    // The exact times go first, whichever order the fields come in.
    std::optional<ExtraTime> ntfsModified;
    while (block.remaining() >= 4) {
        const std::uint16_t id = block.u16();
        const std::uint16_t size = block.u16();
        if (size > block.remaining())
            break;
        // The reader works on its own cursor, bounded to this field, so bytes it leaves unread
        // don't disturb the walk.
        const FieldCursor field(block.bytes(size), size);
        switch (id) {
        case zip::kExtraZip64:
            // Only the first zip64 field is read, but each is counted: zip_record_checks.cpp
            // treats more than one as damage.
            if (++extras.zip64Fields == 1)
                readZip64Field(field, needs, extras);
            break;
        case zip::kExtraNtfs: {
            // Read into a separate Extras, so that ntfsModified tells what this field gave and not
            // what an earlier timestamp field left.
            Extras ntfs;
            readNtfs(field, ntfs);
            if (ntfs.modified)
                extras.modified = ntfs.modified;
            if (ntfs.accessed)
                extras.accessed = ntfs.accessed;
            ntfsModified = ntfs.modified;
            break;
        }
        case zip::kExtraExtendedTime:
            if (!ntfsModified)
                readExtendedTime(field, extras);
            break;
        case zip::kExtraInfoZipUnix:
            if (!ntfsModified)
                readInfoZipUnix(field, extras);
            break;
        case zip::kExtraUnicodePath: readUnicodePath(field, name, extras); break;
        case zip::kExtraAes: readAes(field, extras); break;
        default: break;
        }
    }
    return extras;
}

}  // namespace zorarchiver
