// The event channel of zorarchiver: one slot, as the text channels have.
#ifndef ZORARCHIVER_EVENTS_H
#define ZORARCHIVER_EVENTS_H

#include <zorarchiver.h>

namespace zorarchiver {

// Hands event to the installed handler, if any; never throws.
void reportEvent(const ZorArchEvent& event) noexcept;

}  // namespace zorarchiver

#endif  // ZORARCHIVER_EVENTS_H
