// Unpredictable names for new files and folders on Windows, which has no mkstemp or mkdtemp:
// each try creates exclusively, and a name taken is tried again with other letters.
#ifndef ZORRT_TOOL_UNIQUE_NAMES_WINDOWS_H
#define ZORRT_TOOL_UNIQUE_NAMES_WINDOWS_H

#include <cstddef>
#include <random>
#include <string>

namespace zorrt_tool::platform {

constexpr int kUniqueNameTries = 100;

inline std::string randomLetters(std::size_t length)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string text(length, 'x');
    for (char& c : text)
        c = kLetters[pick(random)];
    return text;
}

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_UNIQUE_NAMES_WINDOWS_H
