// A name from an archive or a user, made safe to print: control characters, bytes that are not
// UTF-8 and the invisible characters that reorder or break a shown line (bidirectional
// overrides and isolates, line and paragraph separators, zero-width marks) are escaped, so a
// name can neither forge a line, nor reach the terminal as a command, nor show as another name.
// Header-only, compiled into each program that prints names; the bytes on disk stay as they are.
#ifndef ZOR_COMMON_PRINTABLE_NAME_H
#define ZOR_COMMON_PRINTABLE_NAME_H

#include <cstddef>
#include <string>
#include <string_view>

namespace zorcommon {
namespace detail {

inline void appendHexEscape(std::string& out, unsigned char byte)
{
    static const char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

// The length of the well-formed UTF-8 sequence at text[at], or 0 when there is none there.
// Overlong forms, surrogates and code points past U+10FFFF are not well formed.
inline std::size_t utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    // The second byte's range narrows where an overlong form, a surrogate or a code point past
    // U+10FFFF would start.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (at + length > text.size() || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// The code point of the well-formed sequence of length bytes at text[at].
inline char32_t utf8CodePoint(std::string_view text, std::size_t at, std::size_t length)
{
    static const unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t point = static_cast<unsigned char>(text[at]) & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i)
        point = point << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return point;
}

// Format and separator characters that change how a line reads without showing themselves:
// the bidirectional marks, embeddings, overrides and isolates, the line and paragraph
// separators, zero-width spaces and the byte order mark. The joiners (U+200C, U+200D) stay:
// Persian, the Indic scripts and emoji need them, and they move nothing.
inline bool isHiddenFormat(char32_t point)
{
    return point == 0x061C || point == 0x180E || point == 0x200B || point == 0x200E ||
           point == 0x200F || (point >= 0x2028 && point <= 0x202E) ||
           (point >= 0x2060 && point <= 0x206F) || point == 0xFEFF ||
           (point >= 0xFFF9 && point <= 0xFFFB);
}

inline void appendCodePointEscape(std::string& out, char32_t point)
{
    static const char kDigits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kDigits[(point >> shift) & 0xF];
}

}  // namespace detail

// "a\nb" becomes "a\\nb", ESC becomes "\\x1b", a stray 0xFF byte "\\xff", the C1 controls
// (U+0080 to U+009F) are escaped byte by byte, and a hidden format character such as U+202E
// becomes "\\u202e". Other printable text, UTF-8 included, is unchanged, and a backslash stays
// as it is, so escaping twice changes nothing more.
inline std::string printableName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const auto c = static_cast<unsigned char>(name[at]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++at;
            continue;
        }
        switch (c) {
        case '\n':
            out += "\\n";
            ++at;
            continue;
        case '\r':
            out += "\\r";
            ++at;
            continue;
        case '\t':
            out += "\\t";
            ++at;
            continue;
        default: break;
        }
        const std::size_t length = c < 0x80 ? 0 : detail::utf8SequenceLength(name, at);
        const bool c1Control =
            length == 2 && c == 0xC2 && static_cast<unsigned char>(name[at + 1]) < 0xA0;
        if (length == 0 || c1Control) {
            for (std::size_t i = 0; i < (c1Control ? 2 : 1); ++i)
                detail::appendHexEscape(out, static_cast<unsigned char>(name[at + i]));
            at += c1Control ? 2 : 1;
            continue;
        }
        const char32_t point = detail::utf8CodePoint(name, at, length);
        if (detail::isHiddenFormat(point))
            detail::appendCodePointEscape(out, point);
        else
            out.append(name.substr(at, length));
        at += length;
    }
    return out;
}

// The name as messages show it: escaped, between single quotes.
inline std::string quotedName(std::string_view name) { return "'" + printableName(name) + "'"; }

}  // namespace zorcommon

#endif  // ZOR_COMMON_PRINTABLE_NAME_H
