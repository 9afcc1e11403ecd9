// Converts the Japanese messages (code page 932 bytes) for a UTF-8 terminal.
#ifndef ZORRT_TOOL_CP932_TO_UTF8_H
#define ZORRT_TOOL_CP932_TO_UTF8_H

#include <iconv.h>

#include <string>

namespace zorrt_tool {

class Cp932ToUtf8 final {
public:
    Cp932ToUtf8();  // throws std::runtime_error when iconv has no such conversion
    ~Cp932ToUtf8();
    Cp932ToUtf8(const Cp932ToUtf8&) = delete;
    Cp932ToUtf8& operator=(const Cp932ToUtf8&) = delete;

    // A byte that is no code page 932 character becomes U+FFFD; nothing is dropped silently.
    std::string convert(const std::string& text);

private:
    iconv_t descriptor_;
};

// True when text is well-formed UTF-8 (plain ASCII included).
bool isUtf8(const std::string& text);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_CP932_TO_UTF8_H
