// One entry's records held against each other: the central record made into a ZipRecord, the
// local header read and compared with it, and the data descriptor after the data.
#ifndef ZORARCHIVER_ZIP_RECORD_CHECKS_H
#define ZORARCHIVER_ZIP_RECORD_CHECKS_H

#include "zip_records.h"
#include "zip_view.h"

#include <cstdint>

namespace zorarchiver {

class ArchiveBytes;

// a + b, or kNoValue when it does not fit.
std::uint64_t addSaturated(std::uint64_t a, std::uint64_t b);

// The entry as its central record describes it; correction is added to its local header's offset.
ZipRecord recordOf(const CentralRecord& central, std::uint64_t correction);

// The local header at at, name and extra block included; false when none is whole there.
bool readLocalHeader(const ArchiveBytes& bytes, std::uint64_t at, LocalHeader& local);

// Where the data starts and the times, which only the local header tells in full.
void takeLocalPlaceAndTimes(const LocalHeader& local, ZipRecord& record);

// The bytes an entry takes from its local header on: its data as the headers claim it (what no
// other entry may share), then its data descriptor (which only another header may not share).
struct EntrySpan {
    std::uint64_t dataEnd = 0;
    std::uint64_t end = 0;
};

// Checks record against its local header and data descriptor, and fills in what the local
// header adds; damage on any disagreement. Never past directoryStart.
EntrySpan checkAgainstLocal(const ArchiveBytes& bytes, std::uint64_t directoryStart,
                            ZipRecord& record);

// Damage that the name alone shows (a NUL byte, which the system would read as its end); empty
// when there is none.
ZipProblem nameDamage(const ZipRecord& record);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_RECORD_CHECKS_H
