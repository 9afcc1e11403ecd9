// Counts in messages: "1 byte", "2 bytes".
#ifndef ZOR_COMMON_PLURAL_H
#define ZOR_COMMON_PLURAL_H

#include <cstdint>
#include <string>

namespace zorcommon {

// "1 byte", "2 bytes": one and many are the words after the count, with their blank.
inline std::string plural(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + (count == 1 ? one : many);
}

}  // namespace zorcommon

#endif  // ZOR_COMMON_PLURAL_H
