/*
 * Turns a kind of zip damage into two things: how far it reaches and the sentence that reports it.
 * ZipArchive's constructor sorts the directory's problems with reachOf and keeps the text from
 * describe, the first one alone for an unreadable or refused archive and a list for lesser damage.
 * A record's own damage skips reachOf and goes straight to describe when its entry is built.
 * Neither function keeps state. What a problem's names and counts mean depends on its kind, so the
 * code that fills a ZipProblem and the case that words it must agree.
 */
#include "zip_damage.h"

#include <printable_name.h>

namespace zorarchiver {
namespace {

using zorcommon::quotedName;

// Only 1 takes the singular: 0 gives "0 entries".
std::string entries(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

// Each use wraps this in std::string first, because two C strings cannot be joined with +.
const char* const kDisagree = "its local header and the central directory disagree on its ";

}  // namespace

// A kind not listed falls to the default and counts as damage to one entry. A new kind that
// concerns the archive must be added here, and the default keeps the compiler from warning when it
// is forgotten.
DamageReach reachOf(ZipDamage kind)
{
    switch (kind) {
    case ZipDamage::None: return DamageReach::None;
    case ZipDamage::NoEndRecord:
    case ZipDamage::EndRecordMismatch:
    case ZipDamage::DirectoryOutside:
    case ZipDamage::Zip64LocatorUnfollowable:
    case ZipDamage::Zip64EndMisplaced:
    case ZipDamage::Zip64LocatorPastEnd:
    case ZipDamage::Zip64EndsDisagree:
    case ZipDamage::SeveralDisks:
    case ZipDamage::DirectoryUnreadable:
    case ZipDamage::DirectoryDamagedAfter: return DamageReach::Unreadable;
    // The one kind that fills ZipArchive's refusal and not its unreadable text.
    case ZipDamage::EntriesOverlap: return DamageReach::WholeArchive;
    case ZipDamage::SecondEndRecord:
    case ZipDamage::EntryCountDiffers:
    case ZipDamage::EntriesBeforeEmptyDirectory:
    case ZipDamage::NoCentralDirectory:
    case ZipDamage::ListedTwice:
    case ZipDamage::SharesLocalHeader:
    case ZipDamage::MoreShareLocalHeader: return DamageReach::Archive;
    default: return DamageReach::Entry;
    }
}

// The switch has no default, so a compiler that checks enum switches can point out a kind left
// without a sentence.
std::string describe(const ZipProblem& p)
{
    switch (p.kind) {
    // Must stay empty: ZipArchive stores this text as the entry's damage and takes an empty one to
    // mean a sound record.
    case ZipDamage::None: return std::string();
    case ZipDamage::NoEndRecord: return "it has no end of central directory record";
    case ZipDamage::EndRecordMismatch: return "its end record does not match the archive's length";
    case ZipDamage::DirectoryOutside: return "its central directory lies outside the archive";
    case ZipDamage::Zip64LocatorUnfollowable: return "its zip64 end locator cannot be followed";
    case ZipDamage::Zip64EndMisplaced: return "its zip64 end record is not where its locator says";
    case ZipDamage::Zip64LocatorPastEnd:
        return "its zip64 end locator points past the zip64 end record";
    case ZipDamage::Zip64EndsDisagree: return "its zip64 end records disagree on where they are";
    case ZipDamage::SeveralDisks: return "it spans several disks";
    case ZipDamage::DirectoryUnreadable: return "its central directory cannot be read";
    case ZipDamage::DirectoryDamagedAfter:
        return "its central directory is damaged after " + std::to_string(p.count) + " records";
    // The order of the names matters: the first is the entry that lies inside, the second the one
    // whose data holds it.
    case ZipDamage::EntriesOverlap:
        return "its entries overlap (entry " + quotedName(p.name) +
               " lies inside the data of entry " + quotedName(p.other) +
               "): refused as a possible zip bomb";
    case ZipDamage::SecondEndRecord:
        return "a second end record lies inside the comment of its end record; the comment's "
               "is ignored";
    // Declared count first: 5 and 3 read "its end record counts 5 entries, its central directory
    // holds 3".
    case ZipDamage::EntryCountDiffers:
        return "its end record counts " + std::to_string(p.count) +
               " entries, its central directory holds " + std::to_string(p.otherCount);
    case ZipDamage::EntriesBeforeEmptyDirectory:
        return "its end record lists no entries, but local headers lie before it";
    // The noun follows the total, not the extractable count: 1 and 3 read "1 of the 3 entries".
    case ZipDamage::NoCentralDirectory:
        return "it has no central directory (it is cut short or was never finished), so the "
               "types and modes of its entries are unknown: " +
               std::to_string(p.count) + " of the " + entries(p.otherCount) +
               " found by their local headers can be extracted";
    case ZipDamage::ListedTwice:
        return "entry " + quotedName(p.name) +
               " is listed twice in the central directory; the second listing is ignored";
    case ZipDamage::SharesLocalHeader:
        return "entry " + quotedName(p.name) + " shares its local header with entry " +
               quotedName(p.other) + " in the central directory; it is ignored";
    case ZipDamage::MoreShareLocalHeader:
        return "... and " + std::to_string(p.count) +
               " more entries share a local header with another entry; they are ignored";
    case ZipDamage::CentralTwoZip64Fields:
        return "its central directory record holds " + std::to_string(p.count) + " zip64 fields";
    case ZipDamage::CentralZip64Missing:
        return "its central directory record lacks the zip64 values it calls for";
    case ZipDamage::NameHoldsNul: return "its name holds a NUL byte";
    case ZipDamage::LocalHeaderMissing: return "its local header is missing";
    // The name here is the local header's, not the one the entry is listed under.
    case ZipDamage::LocalNameDiffers: return "its local header names it " + quotedName(p.name);
    case ZipDamage::LocalFlagsDiffer: return std::string(kDisagree) + "flags";
    case ZipDamage::LocalMethodDiffers: return std::string(kDisagree) + "compression method";
    case ZipDamage::LocalAesDiffers: return std::string(kDisagree) + "encryption";
    // The count carries the strength value itself, not a number of things.
    case ZipDamage::AesStrengthUnknown:
        return "its AES key strength " + std::to_string(p.count) + " is none that AES has";
    case ZipDamage::LocalTwoZip64Fields:
        return "its local header holds " + std::to_string(p.count) + " zip64 fields";
    case ZipDamage::LocalCrcDiffers: return std::string(kDisagree) + "CRC";
    case ZipDamage::LocalCompressedSizeDiffers:
        return std::string(kDisagree) + "compressed size (" + std::to_string(p.count) + " and " +
               std::to_string(p.otherCount) + " bytes)";
    case ZipDamage::LocalSizeDiffers:
        return std::string(kDisagree) + "size (" + std::to_string(p.count) + " and " +
               std::to_string(p.otherCount) + " bytes)";
    case ZipDamage::DescriptorDisagrees:
        return "its data descriptor disagrees with the central directory";
    case ZipDamage::DescriptorRunsIntoNext: return "its data descriptor runs into the next entry";
    case ZipDamage::DataRunsIntoDirectory: return "its data runs into the central directory";
    case ZipDamage::TruncatedInsideData: return "the archive is truncated inside its data";
    case ZipDamage::TypeUnknownWithoutDirectory:
        return "its type is unknown without the central directory";
    // The name holds a reason here, so it is not quoted. A target over the limit reads "its link
    // target cannot be read: its link target is longer than 65536 bytes".
    case ZipDamage::LinkTargetUnreadable: return "its link target cannot be read: " + p.name;
    // ZipArchive::entry passes the bare kind, which ZipProblem's one-argument constructor
    // converts.
    case ZipDamage::LinkTargetHoldsNul: return "its link target holds a NUL byte";
    }
    // Reached only by a value outside the enumerators, since each has its case above.
    return std::string();
}

}  // namespace zorarchiver
