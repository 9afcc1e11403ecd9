/*
 * Turns a packed DOS date and time into seconds since 1970 in two parts: mktime converts the start
 * of the hour, and the minutes and seconds are added by arithmetic. Each thread keeps eight such
 * hour starts and overwrites them in turn.
 */
#include "dos_time.h"

#include <ctime>

namespace zorarchiver {
namespace {

struct HourStart {
    // Date and hour fill 21 bits at most, so the all-ones start value matches no real key and an
    // unused slot is not taken for a hit.
    std::uint32_t key = 0xffffffff;  // date << 5 | hour
    std::int64_t seconds = 0;
};

const unsigned kRemembered = 8;

std::int64_t hourStart(std::uint16_t date, unsigned hour)
{
    std::tm tm{};
    tm.tm_year = ((date >> 9) & 0x7f) + 80;
    tm.tm_mon = ((date >> 5) & 0x0f) - 1;
    tm.tm_mday = date & 0x1f;
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace

std::int64_t secondsFromDosTime(std::uint16_t date, std::uint16_t time)
{
    thread_local HourStart remembered[kRemembered];
    thread_local unsigned next = 0;
    const unsigned hour = (time >> 11) & 0x1f;
    const std::int64_t within = ((time >> 5) & 0x3f) * 60 + (time & 0x1f) * 2;
    const std::uint32_t key = static_cast<std::uint32_t>(date) << 5 | hour;
    for (const HourStart& start : remembered)
        if (start.key == key)
            return start.seconds + within;
    HourStart& start = remembered[next++ % kRemembered];
    start.key = key;
    start.seconds = hourStart(date, hour);
    return start.seconds + within;
}

}  // namespace zorarchiver
