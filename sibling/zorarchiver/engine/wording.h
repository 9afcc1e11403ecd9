// Small pieces of the library's messages.
#ifndef ZORARCHIVER_WORDING_H
#define ZORARCHIVER_WORDING_H

#include <cstdint>
#include <string>

namespace zorarchiver {

// "1 byte", "2 bytes": one and many are the words after the count, with their blank.
inline std::string plural(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + (count == 1 ? one : many);
}

}  // namespace zorarchiver

#endif  // ZORARCHIVER_WORDING_H
