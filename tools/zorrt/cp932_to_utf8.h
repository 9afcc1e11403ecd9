// Converts the Japanese messages (code page 932 bytes) for a UTF-8 terminal.
#ifndef ZORRT_TOOL_CP932_TO_UTF8_H
#define ZORRT_TOOL_CP932_TO_UTF8_H

#include <string>

namespace zorrt_tool {

class Cp932ToUtf8 final {
public:
    Cp932ToUtf8();  // throws std::runtime_error when the system has no such conversion

    // A byte that is no code page 932 character becomes U+FFFD; nothing is dropped silently.
    std::string convert(const std::string& text) const;
};

// True when text is well-formed UTF-8 (plain ASCII included).
bool isUtf8(const std::string& text);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_CP932_TO_UTF8_H
