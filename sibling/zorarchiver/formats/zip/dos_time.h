// The DOS date and time of zip headers, a local time, as seconds since 1970.
#ifndef ZORARCHIVER_DOS_TIME_H
#define ZORARCHIVER_DOS_TIME_H

#include <cstdint>

namespace zorarchiver {

// The calling thread remembers the start of the last few hours it converted: the C library's
// conversion of local times takes a process-wide lock (and looks at the time zone's file) on
// every call, and entries of one archive share a handful of hours.
std::int64_t secondsFromDosTime(std::uint16_t date, std::uint16_t time);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_DOS_TIME_H
