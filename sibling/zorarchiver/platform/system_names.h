// The rules of the names the system creates: which rules apply, how long a component may be,
// and how names compare; system_names_posix.cpp and system_names_windows.cpp.
#ifndef ZORARCHIVER_SYSTEM_NAMES_H
#define ZORARCHIVER_SYSTEM_NAMES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace zorarchiver {

// Whether names follow Windows' rules here: trailing dots and blanks dropped, device names
// reserved, letter case ignored.
bool windowsNames();

// The longest component of a name the system creates, in the units componentLength counts:
// NAME_MAX bytes on POSIX (the destination's own pathconf is not there to ask when testing),
// 255 UTF-16 units of the converted name on Windows.
struct ComponentLimit {
    std::size_t most;
    const char* units;  // "bytes": for messages
};
ComponentLimit componentLimit();
std::size_t componentLength(std::string_view utf8);
// The longest symbolic link target the system keeps, in the same units: PATH_MAX less one
// bytes on POSIX, what one reparse point holds (twice, as substitute and printed name) on
// Windows.
ComponentLimit linkTargetLimit();

// Letter case folded as the file system compares names, and letters composed as Windows shows
// them (so that an "é" of one character and one of "e" and an accent fold alike); only
// meaningful with windowsNames().
std::string caseFolded(const std::string& utf8);
// The letters of utf8 composed (Unicode's form C) where names follow Windows' rules; utf8 itself
// elsewhere.
std::string composed(const std::string& utf8);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_SYSTEM_NAMES_H
