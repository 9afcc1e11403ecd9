// The one wording of a step on the destination that failed: writing an entry, putting it in
// place, or finishing a folder (its mode and times, once everything inside is written).
#ifndef ZORARCHIVER_WRITE_FAILURES_H
#define ZORARCHIVER_WRITE_FAILURES_H

#include "destination.h"

#include <string>

namespace zorarchiver {

enum class DestinationStep { Write, FinishFolder };

// The message about entry raw (its name as stored), without the archive's prefix.
std::string writeFailureMessage(const std::string& raw, const WriteFailure& failure,
                                DestinationStep step);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_WRITE_FAILURES_H
