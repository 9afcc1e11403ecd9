// Finds the central directory the way libarchive's seekable zip reader does, so that the
// entries checked here are the entries it will extract, in the order it will extract them.
#include "zip_layout.h"

#include <printable_name.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace zorarchiver {
namespace {

const std::uint64_t kNoValue = std::numeric_limits<std::uint64_t>::max();
const std::size_t kEndRecordSize = 22;
const std::size_t kMaxCommentSize = 65535;
const std::size_t kLocatorSize = 20;
const std::size_t kCentralEntrySize = 46;
const std::size_t kLocalHeaderSize = 30;
const std::uint16_t kLengthAtEnd = 1 << 3;
const std::uint16_t kZip64ExtraId = 0x0001;
const std::uint32_t kAll32 = 0xffffffff;

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(le16(p)) | static_cast<std::uint32_t>(le16(p + 2)) << 16;
}

std::uint64_t le64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

bool isSignature(const unsigned char* p, char third, char fourth)
{
    return p[0] == 'P' && p[1] == 'K' && p[2] == third && p[3] == fourth;
}

// a + b, or kNoValue when it does not fit.
std::uint64_t addSaturated(std::uint64_t a, std::uint64_t b)
{
    return a > kNoValue - b ? kNoValue : a + b;
}

// A read-ahead window over the archive: sequential and nearby reads share one readAt.
class ByteWindow {
public:
    ByteWindow(std::uint64_t archiveSize, const ReadAt& readAt, std::size_t blockSize)
        : archiveSize_(archiveSize), readAt_(readAt), blockSize_(blockSize)
    {
    }

    // size bytes at offset, valid until the next call; null when they lie past the end or
    // cannot be read.
    const unsigned char* at(std::uint64_t offset, std::size_t size)
    {
        static const unsigned char kNothing = 0;
        if (offset > archiveSize_ || size > archiveSize_ - offset)
            return nullptr;
        if (size == 0)
            return &kNothing;
        if (offset < start_ || offset - start_ > bytes_.size() ||
            size > bytes_.size() - (offset - start_)) {
            const std::uint64_t left = archiveSize_ - offset;
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, std::max(size, blockSize_)));
            bytes_.resize(want);
            if (!readAt_(offset, bytes_.data(), want)) {
                bytes_.clear();
                return nullptr;
            }
            start_ = offset;
        }
        return bytes_.data() + (offset - start_);
    }

    // The first offset at or after from where one of the central directory's three
    // signatures starts, or kNoValue.
    std::uint64_t findDirectoryStart(std::uint64_t from)
    {
        for (std::uint64_t block = from; block < archiveSize_;) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<std::uint64_t>(archiveSize_ - block, blockSize_));
            const unsigned char* p = at(block, size);
            if (p == nullptr || size < 4)
                return kNoValue;
            for (std::size_t i = 0; i + 4 <= size; ++i)
                if (isSignature(p + i, 1, 2) || isSignature(p + i, 5, 6) ||
                    isSignature(p + i, 6, 6))
                    return block + i;
            block += size - 3;  // a signature may straddle two blocks
        }
        return kNoValue;
    }

private:
    const std::uint64_t archiveSize_;
    const ReadAt& readAt_;
    const std::size_t blockSize_;
    std::uint64_t start_ = 0;
    std::vector<unsigned char> bytes_;
};

// Where the walk of the central directory starts, and the offset the archive records for it:
// their difference corrects every local header offset of an archive with data prepended.
struct DirectoryStart {
    std::uint64_t searchFrom;
    std::uint64_t recordedOffset;
};

std::optional<DirectoryStart> readZip64End(std::uint64_t archiveSize, const ReadAt& readAt,
                                           const unsigned char* locator)
{
    if (le32(locator + 4) != 0 || le32(locator + 16) != 1)
        return std::nullopt;
    const std::uint64_t recordAt = le64(locator + 8);
    unsigned char record[56];
    if (recordAt > archiveSize || archiveSize - recordAt < sizeof record ||
        !readAt(recordAt, record, sizeof record))
        return std::nullopt;
    const std::uint64_t recordSize = le64(record + 4);
    if (recordSize < sizeof record - 12 || recordSize > 16384 - 12 ||
        archiveSize - recordAt < recordSize + 12)
        return std::nullopt;
    if (le32(record + 16) != 0 || le32(record + 20) != 0 || le64(record + 24) != le64(record + 32))
        return std::nullopt;
    const std::uint64_t directoryAt = le64(record + 48);
    return DirectoryStart{directoryAt, directoryAt};
}

// The last end-of-central-directory signature decides, valid or not, as in libarchive.
std::optional<DirectoryStart> findDirectory(std::uint64_t archiveSize, const ReadAt& readAt)
{
    if (archiveSize < kEndRecordSize)
        return std::nullopt;
    const std::size_t tailSize = static_cast<std::size_t>(
        std::min<std::uint64_t>(archiveSize, kMaxCommentSize + kEndRecordSize));
    const std::uint64_t tailAt = archiveSize - tailSize;
    std::vector<unsigned char> tail(tailSize);
    if (!readAt(tailAt, tail.data(), tailSize))
        return std::nullopt;
    for (std::size_t i = tailSize - kEndRecordSize + 1; i-- > 0;) {
        const unsigned char* p = tail.data() + i;
        if (!isSignature(p, 5, 6))
            continue;
        const std::uint64_t endAt = tailAt + i;
        const std::uint32_t directorySize = le32(p + 12);
        const std::uint32_t directoryAt = le32(p + 16);
        std::optional<DirectoryStart> start;
        if (le16(p + 4) == 0 && le16(p + 6) == 0 && le16(p + 8) == le16(p + 10) &&
            std::uint64_t{directoryAt} + directorySize <= endAt)
            start = DirectoryStart{endAt - directorySize, directoryAt};
        if (i >= kLocatorSize && isSignature(p - kLocatorSize, 6, 7)) {
            if (auto zip64 = readZip64End(archiveSize, readAt, p - kLocatorSize))
                start = zip64;
        }
        return start;
    }
    return std::nullopt;
}

struct CentralEntry {
    std::uint64_t localOffset;
    std::uint64_t compressedSize;
    std::uint64_t nameAt;  // names are read again only for messages
    std::uint32_t index;   // the place in the central directory
    std::uint16_t nameLength;
};

// Replaces the 32-bit fields that are all ones by the zip64 extra field's values, in its
// order. False when a value that is needed is missing.
bool applyZip64Extra(const unsigned char* extra, std::size_t length, std::uint64_t& uncompressed,
                     std::uint64_t& compressed, std::uint64_t& offset)
{
    for (std::size_t at = 0; at + 4 <= length;) {
        const std::uint16_t id = le16(extra + at);
        const std::size_t size = le16(extra + at + 2);
        at += 4;
        if (size > length - at)
            return true;  // a damaged tail: libarchive's to judge
        if (id == kZip64ExtraId) {
            std::size_t field = at;
            for (std::uint64_t* value : {&uncompressed, &compressed, &offset}) {
                if (*value != kAll32)
                    continue;
                if (field + 8 > at + size)
                    return false;
                *value = le64(extra + field);
                field += 8;
            }
            return true;
        }
        at += size;
    }
    return true;
}

bool hasZip64Extra(const unsigned char* extra, std::size_t length)
{
    for (std::size_t at = 0; at + 4 <= length;) {
        if (le16(extra + at) == kZip64ExtraId)
            return true;
        at += 4 + le16(extra + at + 2);
    }
    return false;
}

// Walks the central directory up to its end record, as libarchive does (the entry count of the
// end record is not used). False when it cannot be parsed.
bool readCentralDirectory(std::uint64_t archiveSize, const ReadAt& readAt,
                          const DirectoryStart& start, std::vector<CentralEntry>& entries)
{
    ByteWindow window(archiveSize, readAt, 4 << 20);
    std::uint64_t at = window.findDirectoryStart(start.searchFrom);
    if (at == kNoValue)
        return false;
    const std::uint64_t correction = at - start.recordedOffset;
    for (;;) {
        const unsigned char* p = window.at(at, 4);
        if (p == nullptr)
            return false;
        if (isSignature(p, 6, 6) || isSignature(p, 5, 6))
            return true;
        if (!isSignature(p, 1, 2) || entries.size() == std::numeric_limits<std::uint32_t>::max())
            return false;
        p = window.at(at, kCentralEntrySize);
        if (p == nullptr)
            return false;
        std::uint64_t compressed = le32(p + 20);
        std::uint64_t uncompressed = le32(p + 24);
        const std::uint16_t nameLength = le16(p + 28);
        const std::uint16_t extraLength = le16(p + 30);
        const std::uint16_t commentLength = le16(p + 32);
        // libarchive corrects the offset before it looks for the zip64 marker.
        std::uint64_t offset = addSaturated(le32(p + 42), correction);
        const std::uint64_t nameAt = at + kCentralEntrySize;
        const unsigned char* extra = window.at(nameAt + nameLength, extraLength);
        if (extra == nullptr ||
            !applyZip64Extra(extra, extraLength, uncompressed, compressed, offset))
            return false;
        entries.push_back(CentralEntry{offset, compressed, nameAt,
                                       static_cast<std::uint32_t>(entries.size()), nameLength});
        at = nameAt + nameLength + extraLength + commentLength;
    }
}

std::string entryName(const ReadAt& readAt, const CentralEntry& entry)
{
    std::string name(entry.nameLength, '\0');
    if (!name.empty() && !readAt(entry.nameAt, &name[0], name.size()))
        return "?";
    return zorcommon::quotedName(name);
}

std::string duplicateMessage(const ReadAt& readAt, const CentralEntry& first,
                             const CentralEntry& second)
{
    const std::string firstName = entryName(readAt, first);
    const std::string secondName = entryName(readAt, second);
    if (firstName == secondName)
        return "entry " + firstName +
               " is listed twice in the central directory; the second listing is ignored";
    return "entry " + secondName + " shares its local header with entry " + firstName +
           " in the central directory; it is ignored";
}

// [start, end) of an entry in the archive: local header, name, extra field, data and data
// descriptor. end is kNoValue when the sizes run past what 64 bits hold.
struct Span {
    std::uint64_t start;
    std::uint64_t end;
    const CentralEntry* entry;
};

// The span of an entry, or nothing when its local header cannot be read: libarchive stops
// there with its own message.
std::optional<Span> localSpan(ByteWindow& window, const CentralEntry& entry)
{
    const unsigned char* header = window.at(entry.localOffset, kLocalHeaderSize);
    if (header == nullptr || !isSignature(header, 3, 4))
        return std::nullopt;
    const std::uint16_t flags = le16(header + 6);
    const std::uint16_t nameLength = le16(header + 26);
    const std::uint16_t extraLength = le16(header + 28);
    const std::uint64_t extraAt = entry.localOffset + kLocalHeaderSize + nameLength;
    const std::uint64_t dataAt = extraAt + extraLength;
    std::uint64_t end = addSaturated(dataAt, entry.compressedSize);
    if ((flags & kLengthAtEnd) != 0 && end != kNoValue) {
        const unsigned char* extra = window.at(extraAt, extraLength);
        const bool zip64 = extra != nullptr && hasZip64Extra(extra, extraLength);
        const unsigned char* descriptor = window.at(end, 4);
        const bool signedDescriptor = descriptor != nullptr && isSignature(descriptor, 7, 8);
        end = addSaturated(end, (zip64 ? 20 : 12) + (signedDescriptor ? 4 : 0));
    }
    return Span{entry.localOffset, end, &entry};
}

std::string overlapRefusal(const ReadAt& readAt, const CentralEntry& inner,
                           const CentralEntry& outer)
{
    return "its entries overlap (entry " + entryName(readAt, inner) +
           " lies inside the data of entry " + entryName(readAt, outer) +
           "): refused as a possible zip bomb";
}

}  // namespace

ZipLayout checkZipLayout(std::uint64_t archiveSize, const ReadAt& readAt)
{
    ZipLayout layout;
    const std::optional<DirectoryStart> start = findDirectory(archiveSize, readAt);
    std::vector<CentralEntry> entries;
    if (!start || !readCentralDirectory(archiveSize, readAt, *start, entries))
        return layout;

    // libarchive extracts in local header order and keeps the first listing of an offset.
    std::sort(entries.begin(), entries.end(), [](const CentralEntry& a, const CentralEntry& b) {
        return a.localOffset != b.localOffset ? a.localOffset < b.localOffset : a.index < b.index;
    });
    ByteWindow window(archiveSize, readAt, 64 << 10);
    std::optional<Span> widest;  // of the entries so far, the one whose span ends last
    std::size_t listed = 0;      // the first listing of the current offset
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i].localOffset == entries[listed].localOffset) {
            layout.damage.push_back(duplicateMessage(readAt, entries[listed], entries[i]));
            continue;
        }
        listed = i;
        const std::optional<Span> span = localSpan(window, entries[i]);
        if (!span)
            continue;
        if (widest && span->start < widest->end) {
            layout.refusal = overlapRefusal(readAt, *span->entry, *widest->entry);
            return layout;
        }
        if (!widest || span->end > widest->end)
            widest = span;
    }
    return layout;
}

}  // namespace zorarchiver
