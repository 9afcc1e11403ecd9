// Converts the Japanese messages (code page 932 bytes) for a UTF-8 terminal.
#ifndef ZORRT_TOOL_CP932_TO_UTF8_H
#define ZORRT_TOOL_CP932_TO_UTF8_H

#include <string>

namespace zorrt_tool {

class Cp932ToUtf8 final {
public:
    // The system's conversion is looked for at the first text, not before: most runs print no
    // Japanese text, and loading the conversion is a noticeable part of a short run.
    Cp932ToUtf8() = default;

    // A byte that is no code page 932 character becomes U+FFFD; nothing is dropped silently.
    // Without a conversion on the system, text comes back unchanged.
    std::string convert(const std::string& text) const;
};

// True when text is well-formed UTF-8 (plain ASCII included).
bool isUtf8(const std::string& text);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_CP932_TO_UTF8_H
