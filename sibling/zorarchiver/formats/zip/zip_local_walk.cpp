#include "zip_local_walk.h"

#include "archive_bytes.h"
#include "decoder.h"
#include "zip_layout.h"
#include "zip_record_checks.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace zorarchiver {
namespace {

// Where a stored entry whose size only its data descriptor gives ends: the first signed
// descriptor whose compressed size is the distance to it. kNoValue when there is none.
std::uint64_t findStoredEnd(const ArchiveBytes& bytes, std::uint64_t dataAt)
{
    const std::size_t kDescriptor = 16;
    for (std::uint64_t at = dataAt; at < bytes.size();) {
        std::size_t size = ArchiveBytes::kWindow;
        const unsigned char* p = bytes.view(at, size, kDescriptor);
        if (p == nullptr || size < kDescriptor)
            return kNoValue;
        for (std::size_t i = 0; i + kDescriptor <= size; ++i) {
            DataDescriptor descriptor;
            if (startsWith(p + i, size - i, zip::kDescriptorSignature) &&
                readDataDescriptor(p + i, size - i, false, descriptor) &&
                descriptor.compressedSize == at + i - dataAt)
                return at + i;
        }
        at += size - (kDescriptor - 1);
    }
    return kNoValue;
}

// The compressed length of the deflate stream at offset; false when no complete stream lies
// there. Read through the window, so that many small entries cost a few reads.
bool measureDeflate(const ArchiveBytes& bytes, std::uint64_t offset, std::uint64_t& length)
{
    const std::size_t kOutput = 256 << 10;
    const std::size_t kLeastInput = 4 << 10;
    std::unique_ptr<Decoder> inflater = makeDeflateDecoder();
    inflater->reset(StreamFacts());
    std::unique_ptr<unsigned char[]> out(new unsigned char[kOutput]);
    for (std::uint64_t at = offset; at < bytes.size();) {
        std::size_t size = ArchiveBytes::kWindow;
        const unsigned char* p = bytes.view(at, size, kLeastInput);
        if (p == nullptr)
            return false;
        std::size_t used = 0;
        for (;;) {
            std::size_t taken = 0;
            std::size_t made = 0;
            const Decoder::Result result =
                inflater->decode(p + used, size - used, taken, out.get(), kOutput, made);
            used += taken;
            if (result == Decoder::Result::Damaged)
                return false;
            if (result == Decoder::Result::StreamEnd) {
                length = at + used - offset;
                return true;
            }
            if (made == 0 && (used == size || taken == 0))
                break;
        }
        if (used == 0)
            return false;
        at += used;
    }
    return false;
}

// The sizes that the data descriptor at at gives; false when none matching the measured
// compressed size is there.
bool takeDescriptor(const ArchiveBytes& bytes, std::uint64_t at, bool wide, ZipRecord& record,
                    std::uint64_t& end)
{
    unsigned char p[24];
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof p, bytes.size() - at));
    DataDescriptor descriptor;
    if (!bytes.read(at, p, available) || !readDataDescriptor(p, available, wide, descriptor) ||
        descriptor.compressedSize != record.compressedSize)
        return false;
    record.crc = descriptor.crc;
    record.size = descriptor.size;
    end = at + descriptor.length;
    return true;
}

// An entry whose size its data descriptor gives: measured by decoding (deflate) or by finding
// the descriptor (stored). False when it cannot be.
bool measure(const ArchiveBytes& bytes, const LocalHeader& local, ZipRecord& record,
             std::uint64_t& end)
{
    if (record.method == zip::kMethodDeflated) {
        if (!measureDeflate(bytes, record.dataAt, record.compressedSize))
            return false;
    } else if (record.method == zip::kMethodStored && record.encryption == ZipEncryption::None) {
        const std::uint64_t found = findStoredEnd(bytes, record.dataAt);
        if (found == kNoValue)
            return false;
        record.compressedSize = found - record.dataAt;
    } else {
        return false;
    }
    const std::uint64_t at = record.dataAt + record.compressedSize;
    return takeDescriptor(bytes, at, local.extras.zip64Fields != 0, record, end) ||
           takeDescriptor(bytes, at, false, record, end);
}

// The central record that the local header would have had, as far as the local header tells.
CentralRecord centralOf(const LocalHeader& local, std::uint64_t at)
{
    CentralRecord central;
    static_cast<HeaderFields&>(central) = local;
    central.headerOffset = at;
    return central;
}

// The central records that lie whole from at on, by the offset of their local headers.
std::unordered_map<std::uint64_t, CentralRecord> survivingCentralRecords(const ArchiveBytes& bytes,
                                                                         std::uint64_t at)
{
    std::unordered_map<std::uint64_t, CentralRecord> found;
    for (;;) {
        const std::size_t kLargestRecord = zip::kCentralRecordSize + 3 * zip::kMaxFieldLength;
        std::size_t size = kLargestRecord;
        const unsigned char* p = bytes.view(at, size, kLargestRecord);
        CentralRecord record;
        const std::size_t used = p != nullptr ? readCentralRecord(p, size, record) : 0;
        if (used == 0)
            return found;
        found.emplace(record.headerOffset, std::move(record));
        at += used;
    }
}

bool isFolderName(const std::string& name) { return !name.empty() && name.back() == '/'; }

// What the surviving central record adds: the writer's system, the mode and the comment. A
// record that names the entry otherwise is no record of it.
bool takeCentral(const CentralRecord& central, ZipRecord& record)
{
    if (central.name != (record.storedName.empty() ? record.name : record.storedName))
        return false;
    record.system = central.system;
    record.externalAttributes = central.externalAttributes;
    record.comment = central.comment;
    return true;
}

}  // namespace

void walkLocalHeaders(const ArchiveBytes& bytes, ZipDirectory& directory)
{
    directory.complete = false;
    std::vector<ZipRecord> records;
    std::uint64_t at = 0;
    for (;;) {
        LocalHeader local;
        if (!readLocalHeader(bytes, at, local))
            break;  // the central directory, or whatever lies after the last entry
        ZipRecord record = recordOf(centralOf(local, at), 0);
        takeLocalPlaceAndTimes(local, record);
        std::uint64_t end = addSaturated(record.dataAt, record.compressedSize);
        const bool measured =
            !record.lengthAtEnd() ? end <= bytes.size() : measure(bytes, local, record, end);
        if (!measured) {
            if (record.damage.empty())
                record.damage = ZipDamage::TruncatedInsideData;
            records.push_back(std::move(record));
            at = kNoValue;
            break;
        }
        records.push_back(std::move(record));
        at = end;
    }
    const auto central = at != kNoValue ? survivingCentralRecords(bytes, at)
                                        : std::unordered_map<std::uint64_t, CentralRecord>();
    std::size_t known = 0;
    for (ZipRecord& record : records) {
        const auto found = central.find(record.headerAt);
        const bool typed = (found != central.end() && takeCentral(found->second, record)) ||
                           isFolderName(record.name);
        if (!typed && record.damage.empty())
            record.damage = ZipDamage::TypeUnknownWithoutDirectory;
        known += record.damage.empty() ? 1 : 0;
    }
    directory.problems.push_back(ZipProblem(ZipDamage::NoCentralDirectory, std::uint64_t{known},
                                            std::uint64_t{records.size()}));
    for (ZipRecord& record : records)
        directory.addWhole(std::move(record));
}

}  // namespace zorarchiver
