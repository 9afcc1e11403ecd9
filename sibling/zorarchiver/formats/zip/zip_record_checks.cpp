#include "zip_record_checks.h"

#include "archive_bytes.h"
#include "zip_layout.h"

#include <algorithm>

namespace zorarchiver {
namespace {

ZipProblem zip64Trouble(const Extras& extras)
{
    if (extras.zip64Fields > 1)
        return ZipProblem(ZipDamage::CentralTwoZip64Fields, std::uint64_t{extras.zip64Fields});
    if (extras.zip64Short)
        return ZipDamage::CentralZip64Missing;
    return ZipProblem();
}

void takeTimes(const Extras& extras, ZipRecord& record)
{
    if (extras.modified) {
        record.hasModified = true;
        record.modified = extras.modified->seconds;
        record.modifiedNanoseconds = extras.modified->nanoseconds;
    }
    if (extras.accessed) {
        record.hasAccessed = true;
        record.accessed = extras.accessed->seconds;
        record.accessedNanoseconds = extras.accessed->nanoseconds;
    }
}

// AES names the real method in its extra field; the headers' method then says 99.
void takeEncryption(const Extras& extras, ZipRecord& record)
{
    if ((record.flags & zip::kFlagEncrypted) == 0)
        return;
    if (record.headerMethod != zip::kMethodAes || !extras.aes) {
        record.encryption = ZipEncryption::ZipCrypto;
        return;
    }
    record.encryption = ZipEncryption::Aes;
    record.method = extras.aes->method;
    record.aesStrength = extras.aes->strength;
    record.aesVersion = static_cast<std::uint8_t>(extras.aes->vendorVersion);
    if (record.aesStrength < 1 || record.aesStrength > 3)
        record.damage =
            ZipProblem(ZipDamage::AesStrengthUnknown, std::uint64_t{record.aesStrength});
}

bool sameAes(const std::optional<AesField>& a, const std::optional<AesField>& b)
{
    return a.has_value() == b.has_value() &&
           (!a || (a->strength == b->strength && a->method == b->method &&
                   a->vendorVersion == b->vendorVersion));
}

// With a data descriptor the local header's values are not the entry's (writers leave zeros,
// all ones, or, as Info-ZIP does for encrypted streams, the time and the clear size); the
// descriptor is checked against the central directory instead. Otherwise they must agree.
bool agrees(std::uint64_t local, std::uint64_t central, bool lengthAtEnd)
{
    return local == central || lengthAtEnd;
}

// The AES field as the record took it from its central record.
std::optional<AesField> aesOf(const ZipRecord& record)
{
    AesField aes;
    aes.vendorVersion = record.aesVersion;
    aes.strength = record.aesStrength;
    aes.method = record.method;
    return aes;
}

ZipProblem disagreement(const LocalHeader& local, const ZipRecord& record)
{
    const std::string& rawName = record.storedName.empty() ? record.name : record.storedName;
    const bool atEnd = record.lengthAtEnd();
    const std::uint16_t compared = zip::kFlagLengthAtEnd | zip::kFlagEncrypted;
    if (local.name != rawName)
        return ZipProblem(ZipDamage::LocalNameDiffers, local.name);
    if ((local.flags & compared) != (record.flags & compared))
        return ZipDamage::LocalFlagsDiffer;
    if (local.method != record.headerMethod)
        return ZipDamage::LocalMethodDiffers;
    if (record.encryption == ZipEncryption::Aes && !sameAes(local.extras.aes, aesOf(record)))
        return ZipDamage::LocalAesDiffers;
    if (local.extras.zip64Fields > 1)
        return ZipProblem(ZipDamage::LocalTwoZip64Fields, std::uint64_t{local.extras.zip64Fields});
    if (!agrees(local.crc, record.crc, atEnd))
        return ZipDamage::LocalCrcDiffers;
    if (!agrees(local.compressedSize, record.compressedSize, atEnd))
        return ZipProblem(ZipDamage::LocalCompressedSizeDiffers, record.compressedSize,
                          local.compressedSize);
    if (!agrees(local.size, record.size, atEnd))
        return ZipProblem(ZipDamage::LocalSizeDiffers, record.size, local.size);
    return ZipProblem();
}

bool matches(const DataDescriptor& descriptor, const ZipRecord& record)
{
    return descriptor.crc == record.crc && descriptor.compressedSize == record.compressedSize &&
           descriptor.size == record.size;
}

// The data descriptor after the data: with or without its signature, with 32- or 64-bit sizes;
// the form whose values match the central directory is the one there. Its length, or 0 with
// damage set when none matches: the entry then claims its data alone, so a descriptor it
// cannot be measured by never makes it overlap the next entry.
std::uint64_t descriptorLength(const ArchiveBytes& bytes, std::uint64_t at, std::uint64_t limit,
                               bool localZip64, ZipRecord& record)
{
    unsigned char p[24];
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof p, limit > at ? limit - at : 0));
    if (!bytes.read(at, p, available))
        return 0;
    DataDescriptor narrow;
    DataDescriptor wide;
    const bool narrowRead = readDataDescriptor(p, available, false, narrow);
    const bool wideRead = readDataDescriptor(p, available, true, wide);
    if (narrowRead && matches(narrow, record))
        return narrow.length;
    if (wideRead && matches(wide, record))
        return wide.length;
    // The sizes alone may disagree: the data is then measured against the central directory.
    if (narrowRead && narrow.crc == record.crc &&
        narrow.compressedSize == (record.compressedSize & zip::kInZip64))
        return localZip64 && wideRead ? wide.length : narrow.length;
    if (record.damage.empty())
        record.damage = ZipDamage::DescriptorDisagrees;
    return 0;
}

}  // namespace

std::uint64_t addSaturated(std::uint64_t a, std::uint64_t b)
{
    return a > kNoValue - b ? kNoValue : a + b;
}

ZipRecord recordOf(const CentralRecord& central, std::uint64_t correction)
{
    ZipRecord record;
    record.name = central.name;
    record.utf8Name = (central.flags & zip::kFlagUtf8) != 0;
    if (central.extras.unicodeName) {
        record.storedName = record.name;
        record.name = *central.extras.unicodeName;
        record.utf8Name = true;
    }
    record.flags = central.flags;
    record.headerMethod = central.method;
    record.method = central.method;
    takeEncryption(central.extras, record);
    record.system = central.system;
    record.externalAttributes = central.externalAttributes;
    record.crc = central.crc;
    record.compressedSize = central.compressedSize;
    record.size = central.size;
    record.headerAt = addSaturated(central.headerOffset, correction);
    record.dosTime = central.dosTime;
    record.dosDate = central.dosDate;
    record.comment = central.comment;
    takeTimes(central.extras, record);
    // The record's disk number is not looked at: the archive is on one disk (the end record
    // says so), and unzip and bsdtar ignore it too.
    if (record.damage.empty())
        record.damage = zip64Trouble(central.extras);
    if (record.damage.empty())
        record.damage = nameDamage(record);
    return record;
}

ZipProblem nameDamage(const ZipRecord& record)
{
    if (record.name.find('\0') != std::string::npos ||
        record.storedName.find('\0') != std::string::npos)
        return ZipDamage::NameHoldsNul;
    return ZipProblem();
}

bool readLocalHeader(const ArchiveBytes& bytes, std::uint64_t at, LocalHeader& local)
{
    unsigned char p[zip::kLocalHeaderSize];
    if (!bytes.read(at, p, sizeof p) || !readLocalHeaderStart(p, sizeof p, local))
        return false;
    std::string rest;
    if (!bytes.read(at + zip::kLocalHeaderSize, rest, local.nameLength + local.extraLength))
        return false;
    readLocalHeaderRest(reinterpret_cast<const unsigned char*>(rest.data()), rest.size(), local);
    local.dataAt = at + zip::kLocalHeaderSize + local.nameLength + local.extraLength;
    return true;
}

void takeLocalPlaceAndTimes(const LocalHeader& local, ZipRecord& record)
{
    record.dataAt = local.dataAt;
    record.dosTime = local.dosTime;
    record.dosDate = local.dosDate;
    takeTimes(local.extras, record);
}

EntrySpan checkAgainstLocal(const ArchiveBytes& bytes, std::uint64_t directoryStart,
                            ZipRecord& record)
{
    const auto span = [](std::uint64_t dataEnd, std::uint64_t end) {
        return EntrySpan{dataEnd, end};
    };
    LocalHeader local;
    if (!readLocalHeader(bytes, record.headerAt, local)) {
        if (record.damage.empty())
            record.damage = ZipDamage::LocalHeaderMissing;
        return span(record.headerAt + 1, record.headerAt + 1);
    }
    if (record.damage.empty())
        record.damage = disagreement(local, record);
    takeLocalPlaceAndTimes(local, record);
    const std::uint64_t dataEnd = addSaturated(record.dataAt, record.compressedSize);
    // A local header that claims more data than the central directory is judged by its claim
    // too: the bomb whose central directory says 0 bytes is still a bomb.
    const std::uint64_t claimed =
        !record.lengthAtEnd() ? addSaturated(record.dataAt, local.compressedSize) : dataEnd;
    if (claimed > dataEnd) {
        const std::uint64_t end = std::min(claimed, directoryStart);
        return span(end, end);
    }
    if (dataEnd > directoryStart) {
        if (record.damage.empty())
            record.damage = ZipDamage::DataRunsIntoDirectory;
        return span(directoryStart, directoryStart);
    }
    if (!record.lengthAtEnd())
        return span(dataEnd, dataEnd);
    return span(dataEnd, dataEnd + descriptorLength(bytes, dataEnd, directoryStart,
                                                    local.extras.zip64Fields != 0, record));
}

}  // namespace zorarchiver
