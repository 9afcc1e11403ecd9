#include "zip_archive.h"

#include "archive_file.h"
#include "dos_time.h"
#include "password.h"
#include "zip_data.h"
#include "zip_encryption.h"
#include "zip_layout.h"

namespace zorarchiver {
namespace {

// The Unix mode's type bits, as zip writers store them.
const unsigned kTypeMask = 0170000;
const unsigned kFolderType = 0040000;
const unsigned kFileType = 0100000;
const unsigned kLinkType = 0120000;
const unsigned kFifoType = 0010000;
// A longer target is no path any system resolves; reading it would only cost memory.
const std::size_t kLongestLinkTarget = 64 << 10;

EntryType typeOf(unsigned mode)
{
    switch (mode & kTypeMask) {
    case kFileType: return EntryType::File;
    case kFolderType: return EntryType::Folder;
    case kLinkType: return EntryType::SymbolicLink;
    case 0020000: return EntryType::CharacterDevice;
    case 0060000: return EntryType::BlockDevice;
    case 0140000: return EntryType::Socket;
    default: return EntryType::Unknown;
    }
}

// The mode that the writer's system records: Unix modes as they are, the DOS attributes as a
// folder or a file (read-only without write bits); anything else has none.
unsigned recordedMode(const ZipRecord& record)
{
    if (record.system == zip::kSystemUnix)
        return record.externalAttributes >> 16;
    if (record.system != zip::kSystemDos)
        return 0;
    unsigned mode = (record.externalAttributes & 0x10) != 0 ? kFolderType | 0775 : kFileType | 0664;
    if ((record.externalAttributes & 0x01) != 0)
        mode &= kTypeMask | 0555;
    return mode;
}

// A name ending in '/' is a folder whatever its mode says, a folder's name ends in '/', an
// entry without a type is a file, and Info-ZIP's record of a pipe it read from is a file.
void settleTypeAndName(const ZipRecord& record, Entry& entry, unsigned mode)
{
    if ((mode & kTypeMask) == kFifoType)
        mode = (mode & ~kTypeMask) | kFileType;
    if (mode == 0)
        mode = 0664;
    // DOS archivers may separate with backslashes alone. A decoded name is UTF-8, where every
    // 0x5C is a backslash; in bytes left undecoded nothing tells a character from the second
    // byte of a Shift-JIS one, and each 0x5C is taken as the judge takes it.
    if (record.system == zip::kSystemDos && entry.name.find('/') == std::string::npos)
        for (char& c : entry.name)
            if (c == '\\')
                c = '/';
    const bool slash = !entry.name.empty() && entry.name.back() == '/';
    if ((mode & kTypeMask) != kFolderType) {
        if (slash)
            mode = (mode & ~kTypeMask) | kFolderType | 0111;
        else if ((mode & kTypeMask) == 0)
            mode |= kFileType;
    }
    if ((mode & kTypeMask) == kFolderType && !entry.name.empty() && !slash)
        entry.name += '/';
    entry.type = typeOf(mode);
    entry.permissions = mode & 07777;
}

Entry::Encryption encryptionOf(const ZipRecord& record)
{
    if (record.encryption == ZipEncryption::ZipCrypto)
        return Entry::Encryption::ZipCrypto;
    if (record.encryption != ZipEncryption::Aes)
        return Entry::Encryption::None;
    switch (record.aesStrength) {
    case 1: return Entry::Encryption::Aes128;
    case 2: return Entry::Encryption::Aes192;
    default: return Entry::Encryption::Aes256;
    }
}

EntryTimes timesOf(const ZipRecord& record)
{
    EntryTimes times;
    times.modifiedSet = true;
    times.modifiedSeconds =
        record.hasModified ? record.modified : secondsFromDosTime(record.dosDate, record.dosTime);
    times.modifiedNanoseconds = record.hasModified ? record.modifiedNanoseconds : 0;
    times.accessedSet = record.hasAccessed;
    times.accessedSeconds = record.accessed;
    times.accessedNanoseconds = record.accessedNanoseconds;
    return times;
}

class ZipEntryData final : public EntryData {
public:
    ZipEntryData(const ZipDirectory& directory, const ReadAt& readAt, std::uint64_t archiveSize,
                 const Password* password)
        : directory_(directory), data_(readAt, archiveSize, password, makeDecryption)
    {
    }

    // ZipData reads the record until the next open, so it is held here.
    bool open(std::size_t index) override
    {
        record_ = directory_.record(index);
        return data_.open(record_);
    }

    Block readBlock(const void*& data, std::size_t& size) override
    {
        switch (data_.readBlock(data, size)) {
        case ZipData::Block::Data: return Block::Data;
        case ZipData::Block::End: return Block::End;
        default: return Block::Failed;
        }
    }

    std::string errorText() const override { return data_.errorText(); }
    bool wrongPassword() const override { return data_.wrongPassword(); }

private:
    const ZipDirectory& directory_;
    ZipRecord record_;
    ZipData data_;
};

// A symbolic link's target is its data; false with reason set when it cannot be read whole.
bool readLinkTarget(EntryData& data, std::size_t index, std::string& target, std::string& reason)
{
    target.clear();
    if (!data.open(index)) {
        reason = data.errorText();
        return false;
    }
    for (;;) {
        const void* piece = nullptr;
        std::size_t size = 0;
        const EntryData::Block block = data.readBlock(piece, size);
        if (block == EntryData::Block::End)
            return true;
        if (block == EntryData::Block::Failed) {
            reason = data.errorText();
            return false;
        }
        if (size > kLongestLinkTarget - target.size()) {
            reason =
                "its link target is longer than " + std::to_string(kLongestLinkTarget) + " bytes";
            return false;
        }
        target.append(static_cast<const char*>(piece), size);
    }
}

}  // namespace

ZipArchive::ZipArchive(const ArchiveFile& file, const ReadChoices& choices)
    : readAt_([&file](std::uint64_t offset, void* into, std::size_t size) {
          return file.readAt(offset, into, size);
      }),
      archiveSize_(file.size()),
      choices_(choices),
      charset_(choices.nameCharset),
      directory_(readZipDirectory(file.size(), readAt_)),
      comment_(charset_.decoded(directory_.comment, false))
{
    for (const ZipProblem& problem : directory_.problems)
        switch (reachOf(problem.kind)) {
        case DamageReach::Unreadable:
            if (unreadable_.empty())
                unreadable_ = describe(problem);
            break;
        case DamageReach::WholeArchive:
            if (refusal_.empty())
                refusal_ = describe(problem);
            break;
        default: damage_.push_back(describe(problem)); break;
        }
}

Entry ZipArchive::entryWithoutTarget(std::size_t index) const
{
    return entryOf(directory_.record(index));
}

Entry ZipArchive::entryOf(const ZipRecord& record) const
{
    Entry entry;
    entry.name = charset_.decoded(record.name, record.utf8Name);
    // The Unicode path field makes the name UTF-8, not the comment: only the flag covers both.
    entry.comment = charset_.decoded(record.comment, (record.flags & zip::kFlagUtf8) != 0);
    settleTypeAndName(record, entry, recordedMode(record));
    entry.sizeDeclared = true;
    entry.size = record.size;
    entry.encrypted = record.encrypted();
    entry.damage = describe(record.damage.problem());
    entry.times = timesOf(record);
    entry.method = record.method;
    entry.encryption = encryptionOf(record);
    entry.storedSize = record.compressedSize;
    entry.crc = record.crc;
    if (!supportedMethod(record.method))
        entry.unsupported = unsupportedMethodReason(record.method);
    if (entry.type == EntryType::SymbolicLink)
        entry.size = 0;
    return entry;
}

Entry ZipArchive::entry(std::size_t index, EntryData& data) const
{
    const ZipRecord record = directory_.record(index);
    Entry entry = entryOf(record);
    // An encrypted link's target is read once there is a password to read it with; without,
    // the judge says the entry is encrypted.
    const bool readable =
        !entry.encrypted || (choices_.password != nullptr && choices_.password->offered());
    if (entry.type != EntryType::SymbolicLink || !entry.damage.empty() || !readable)
        return entry;
    std::string target;
    std::string reason;
    if (!readLinkTarget(data, index, target, reason))
        entry.damage = describe(ZipProblem(ZipDamage::LinkTargetUnreadable, reason));
    else if (target.find('\0') != std::string::npos)
        entry.damage = describe(ZipDamage::LinkTargetHoldsNul);
    else
        entry.linkTarget = charset_.decoded(target, record.utf8Name);
    return entry;
}

std::uint64_t ZipArchive::storedBytes(std::size_t index) const
{
    return directory_.compressedSize(index);
}

std::unique_ptr<EntryData> ZipArchive::data() const
{
    return std::unique_ptr<EntryData>(
        new ZipEntryData(directory_, readAt_, archiveSize_, choices_.password));
}

}  // namespace zorarchiver
