// What can be wrong with a zip's records, as kinds: the kind decides how far the damage reaches
// (the whole archive unreadable, the archive refused, the archive reported with its entries
// still extracting, or one entry alone), and zip_damage.cpp words every kind once.
#ifndef ZORARCHIVER_ZIP_DAMAGE_H
#define ZORARCHIVER_ZIP_DAMAGE_H

#include <cstdint>
#include <memory>
#include <string>

namespace zorarchiver {

enum class ZipDamage {
    None,
    // Nothing of the archive can be read.
    NoEndRecord,
    EndRecordMismatch,
    DirectoryOutside,
    Zip64LocatorUnfollowable,
    Zip64EndMisplaced,
    Zip64LocatorPastEnd,
    Zip64EndsDisagree,
    SeveralDisks,
    DirectoryUnreadable,
    DirectoryDamagedAfter,  // count: the records read
    // The archive is refused whole, before anything is written.
    EntriesOverlap,  // name inside the data of other
    // The archive is reported; its entries still extract, and the result is a failure.
    SecondEndRecord,
    EntryCountDiffers,  // count declared, other count held
    EntriesBeforeEmptyDirectory,
    NoCentralDirectory,    // count of other entries can be extracted
    ListedTwice,           // name
    SharesLocalHeader,     // name shares with other
    MoreShareLocalHeader,  // count more
    // One entry: nothing of it is read.
    CentralTwoZip64Fields,  // count
    CentralZip64Missing,
    NameHoldsNul,
    LocalHeaderMissing,
    LocalNameDiffers,  // name: the local header's
    LocalFlagsDiffer,
    LocalMethodDiffers,
    LocalAesDiffers,
    AesStrengthUnknown,   // count: the strength
    LocalTwoZip64Fields,  // count
    LocalCrcDiffers,
    LocalCompressedSizeDiffers,  // count central, other local
    LocalSizeDiffers,            // count central, other local
    DescriptorDisagrees,
    DescriptorRunsIntoNext,
    DataRunsIntoDirectory,
    TruncatedInsideData,
    TypeUnknownWithoutDirectory,
    LinkTargetUnreadable,  // name: why
    LinkTargetHoldsNul,
};

enum class DamageReach {
    None,
    Unreadable,    // the archive cannot be read at all
    WholeArchive,  // the archive is refused before anything is written
    Archive,       // a message about the archive; its entries still extract
    Entry,         // the entry is not read
};

DamageReach reachOf(ZipDamage kind);

// One case of damage and what its sentence names.
struct ZipProblem {
    ZipDamage kind = ZipDamage::None;
    std::string name;
    std::string other;
    std::uint64_t count = 0;
    std::uint64_t otherCount = 0;

    ZipProblem() = default;
    ZipProblem(ZipDamage damage) : kind(damage) {}  // NOLINT: a kind alone is a problem
    ZipProblem(ZipDamage damage, std::string named, std::string second = std::string())
        : kind(damage), name(std::move(named)), other(std::move(second))
    {
    }
    ZipProblem(ZipDamage damage, std::uint64_t first, std::uint64_t second = 0)
        : kind(damage), count(first), otherCount(second)
    {
    }

    bool empty() const { return kind == ZipDamage::None; }
};

// The damage of one record: none for almost every record, so it costs one pointer.
class RecordDamage {
public:
    RecordDamage() = default;
    RecordDamage(const RecordDamage& other) { *this = other.problem(); }
    RecordDamage(RecordDamage&&) noexcept = default;
    RecordDamage& operator=(const RecordDamage& other) { return *this = other.problem(); }
    RecordDamage& operator=(RecordDamage&&) noexcept = default;
    RecordDamage& operator=(ZipProblem problem)
    {
        problem_ = problem.empty() ? nullptr : std::make_unique<ZipProblem>(std::move(problem));
        return *this;
    }

    bool empty() const { return problem_ == nullptr; }
    ZipDamage kind() const { return problem().kind; }
    const ZipProblem& problem() const
    {
        static const ZipProblem none;
        return problem_ != nullptr ? *problem_ : none;
    }

private:
    std::unique_ptr<ZipProblem> problem_;
};

// The sentence: for the archive, to follow "ARCHIVE: " (or, unreadable, "it is not a zip
// archive, or it is damaged: "); for an entry, to follow "entry 'x' is damaged: ".
std::string describe(const ZipProblem& problem);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_DAMAGE_H
