// When an entry was last modified and accessed, as the archive says: what the destination
// sets on what it writes.
#ifndef ZORARCHIVER_ENTRY_TIMES_H
#define ZORARCHIVER_ENTRY_TIMES_H

#include <cstdint>

namespace zorarchiver {

// A modification and access time; unset ones are left as the system makes them.
struct EntryTimes {
    bool modifiedSet = false;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    bool accessedSet = false;
    std::int64_t accessedSeconds = 0;
    long accessedNanoseconds = 0;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ENTRY_TIMES_H
