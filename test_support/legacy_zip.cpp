#include "legacy_zip.h"

#include "raw_zip.h"

namespace testing_support {
namespace {

const std::uint16_t kUtf8Flag = 1 << 11;
const std::uint32_t kDosFolder = 0x10;
const std::uint32_t kDosArchive = 0x20;

std::uint32_t attributesOf(const LegacyEntry& entry)
{
    if (entry.dos)
        return entry.folder ? kDosFolder : kDosArchive;
    return static_cast<std::uint32_t>(entry.folder ? 0040755 : 0100644) << 16;
}

}  // namespace

std::string legacyZip(const std::vector<LegacyEntry>& entries, const std::string& comment)
{
    std::string zip;
    std::string central;
    for (const LegacyEntry& entry : entries) {
        const std::uint16_t flags = entry.utf8 ? kUtf8Flag : 0;
        const std::uint32_t crc = crc32Of(entry.data, 0, entry.data.size());
        const std::uint64_t at = zip.size();
        // Fields shared by both headers: version needed, flags, method, time, CRC, sizes.
        std::string shared;
        put16(shared, 20);
        put16(shared, flags);
        put16(shared, 0);
        put32(shared, 0x58210000);
        put32(shared, crc);
        put32(shared, entry.data.size());
        put32(shared, entry.data.size());
        put16(shared, entry.name.size());
        put16(shared, 0);
        zip += "PK\3\4" + shared + entry.name + entry.data;
        central += "PK\1\2";
        put16(central, entry.dos ? 0x0014 : 0x0314);
        central += shared;
        put16(central, entry.comment.size());
        put16(central, 0);
        put16(central, 0);
        put32(central, attributesOf(entry));
        put32(central, at);
        central += entry.name + entry.comment;
    }
    const std::uint64_t directoryAt = zip.size();
    zip += central;
    appendEndRecord(zip, entries.size(), central.size(), directoryAt, comment);
    return zip;
}

}  // namespace testing_support
