// Where the central directory lies, as the end record (and the zip64 end records) say.
#ifndef ZORARCHIVER_ZIP_END_RECORDS_H
#define ZORARCHIVER_ZIP_END_RECORDS_H

#include "zip_damage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zorarchiver {

class ArchiveBytes;

// Corrected for data prepended to the archive (a self-extracting stub): every recorded offset
// is too small by correction.
struct DirectoryPlace {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
    std::uint64_t correction = 0;
    bool zip64 = false;
};

struct EndSearch {
    std::optional<DirectoryPlace> place;
    std::string comment;
    ZipProblem unreadable;  // an end record that cannot be followed
    ZipProblem damage;      // a second end record, ignored
    bool found = false;     // any end record at all
};

// The end record is the first whose comment reaches exactly the end of the archive (one inside
// that comment is someone's attempt at a second view of the archive); failing that, the first
// whose central directory is where it says, with bytes after it (writers pad, tools append) or
// its comment cut short.
EndSearch findEnd(const ArchiveBytes& bytes);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_END_RECORDS_H
