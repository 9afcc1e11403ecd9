/*
 * Turns archive entries into a text table or one JSON object, returned as strings. TextListing
 * formats entries one at a time and sums them for its closing line, while listingAsText measures
 * the method column first and then drives it. listingAsJson builds everything in one call and
 * takes its sums from totalsOf. The text form makes names printable; the JSON form escapes them
 * and adds their bytes in hex when they are not UTF-8.
 */
#include "listing_format.h"

#include "platform/local_time.h"

#include <printable_name.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace zorrt_tool {
namespace {

const char* typeWord(ZorArchEntry::Type type)
{
    switch (type) {
    case ZorArchEntry::Type::File: return "file";
    case ZorArchEntry::Type::Folder: return "dir";
    case ZorArchEntry::Type::SymbolicLink: return "link";
    default: return "other";
    }
}

// Empty when the entry has no time or it cannot be converted. strftime returns 0 when the result
// does not fit, and the buffer must not be used then.
std::string timeText(const ZorArchEntry& entry, const char* format)
{
    if (!entry.hasModified)
        return "";
    const std::time_t seconds = static_cast<std::time_t>(entry.modified);
    std::tm parts{};
    if (!platform::localTime(seconds, parts))
        return "";
    char text[32];
    return std::strftime(text, sizeof text, format, &parts) != 0 ? text : "";
}

// Widths count bytes, not screen columns. Text is never cut: "file" at width 6 gains two spaces,
// while a longer text comes back whole. The early return also keeps the subtraction from wrapping
// around.
std::string padded(std::string text, std::size_t width, bool right)
{
    if (text.size() >= width)
        return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

struct Totals {
    std::uint64_t bytes = 0;
    std::size_t refused = 0;
};

// Refused entries count towards the bytes as well, as they do in TextListing.
Totals totalsOf(const std::vector<ZorArchEntry>& entries)
{
    Totals totals;
    for (const ZorArchEntry& entry : entries) {
        totals.bytes += entry.size;
        totals.refused += entry.refusal.empty() ? 0 : 1;
    }
    return totals;
}

// The words bring their own leading space: 1 with " byte" gives "1 byte", and 0 takes the plural,
// "0 bytes".
std::string plural(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + (count == 1 ? one : many);
}

void appendUnicodeEscape(std::string& out, unsigned char byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", byte);
    out += text;
}

bool isUtf8(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = zorcommon::detail::utf8SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string hexOf(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // The cast matters where char is signed: a byte such as 0xE3 would otherwise give a
        // negative index. Here it becomes "e3".
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex;
}

// Always eight digits, with leading zeros: 0x1A2B gives "00001a2b".
std::string crcText(std::uint32_t crc)
{
    char text[12];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
    return text;
}

// Null means that there is no encryption to name; callers test for it before building a string.
const char* encryptionName(ZorArchEntry::Encryption encryption)
{
    switch (encryption) {
    case ZorArchEntry::Encryption::ZipCrypto: return "zipcrypto";
    case ZorArchEntry::Encryption::Aes128: return "aes-128";
    case ZorArchEntry::Encryption::Aes192: return "aes-192";
    case ZorArchEntry::Encryption::Aes256: return "aes-256";
    default: return nullptr;
    }
}

std::string methodText(const ZorArchEntry& entry)
{
    const char* encryption = encryptionName(entry.encryption);
    return methodName(entry.method) + (encryption != nullptr ? std::string(" ") + encryption : "");
}

}  // namespace

std::string methodName(std::uint16_t method) { return zorarchiverMethodName(method); }

// methodWidth matters only when verbose. It should exceed the longest method text by one, because
// lines puts no separator of its own after that column.
TextListing::TextListing(bool verbose, std::size_t methodWidth)
    : verbose_(verbose), methodWidth_(methodWidth)
{
}

// Call it once per entry, since it also adds to the sums that total prints. A missing time still
// fills its 16 columns, which keeps the names aligned.
std::string TextListing::lines(const ZorArchEntry& entry)
{
    ++entries_;
    bytes_ += entry.size;
    refused_ += entry.refusal.empty() ? 0 : 1;
    std::string text = padded(typeWord(entry.type), 6, false);
    text += padded(std::to_string(entry.size), 12, true) + "  ";
    text += padded(timeText(entry, "%Y-%m-%d %H:%M"), 16, false) + "  ";
    if (verbose_)
        text += padded(methodText(entry), methodWidth_, false) +
                padded(std::to_string(entry.storedSize), 12, true) + "  " + crcText(entry.crc) +
                "  ";
    text += zorcommon::printableName(entry.name);
    if (entry.type == ZorArchEntry::Type::SymbolicLink)
        text += " -> " + zorcommon::printableName(entry.linkTarget);
    if (!entry.refusal.empty())
        text += "  [refused: " + entry.refusal + "]";
    text += "\n";
    if (verbose_ && !entry.comment.empty())
        text += "    comment: " + zorcommon::printableName(entry.comment) + "\n";
    return text;
}

// Covers the entries passed to lines so far: three of them with 2048 bytes, one refused, give "3
// entries, 2048 bytes; 1 refused".
std::string TextListing::total(const std::string& comment) const
{
    std::string text;
    if (verbose_ && !comment.empty())
        text += "comment: " + zorcommon::printableName(comment) + "\n";
    text += plural(entries_, " entry, ", " entries, ") + plural(bytes_, " byte", " bytes");
    if (refused_ != 0)
        text += "; " + std::to_string(refused_) + " refused";
    return text + "\n";
}

std::string listingAsText(const ZorArchListing& listing, bool verbose)
{
    // An encrypted entry's method is followed by its encryption; the column widens to fit.
    std::size_t methodWidth = 10;
    // The added 1 is the space after the longest text: 15 characters widen the column to 16, while
    // anything up to 9 leaves it at 10. This needs all entries before the first line is made.
    for (const ZorArchEntry& entry : listing.entries)
        methodWidth = std::max(methodWidth, methodText(entry).size() + 1);
    TextListing text(verbose, methodWidth);
    std::string all;
    for (const ZorArchEntry& entry : listing.entries)
        all += text.lines(entry);
    return all + text.total(listing.comment);
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7f) {
            appendUnicodeEscape(out, byte);
        } else if (byte >= 0x80) {
            const std::size_t length = zorcommon::detail::utf8SequenceLength(text, at);
            if (length != 0) {
                out.append(text, at, length);
                at += length;
                continue;
            }
            // A byte outside any valid sequence is shown as text: 0xFF is written as \\xff, which
            // a JSON parser reads as the four characters \xff. Only this one byte is consumed, so
            // the next is judged afresh.
            char shown[8];
            std::snprintf(shown, sizeof shown, "\\\\x%02x", byte);
            out += shown;
        } else {
            out += static_cast<char>(byte);
        }
        ++at;
    }
    return out + "\"";
}

// The escaped form alone cannot tell a bad byte from a name that really contains "\xff". For the
// key "name" and the single byte 0xFF, a second field "name_bytes" therefore holds "ff".
std::string jsonTextField(const std::string& key, const std::string& text)
{
    std::string field = jsonString(key) + ": " + jsonString(text);
    if (!isUtf8(text))
        field += ", " + jsonString(key + "_bytes") + ": \"" + hexOf(text) + "\"";
    return field;
}

std::string listingAsJson(const std::string& archive, const ZorArchListing& listing, bool complete,
                          bool verbose)
{
    const std::vector<ZorArchEntry>& entries = listing.entries;
    std::string text = "{" + jsonTextField("archive", archive) +
                       ", \"complete\": " + (complete ? "true" : "false") + ", " +
                       jsonTextField("comment", listing.comment) + ", \"entries\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZorArchEntry& entry = entries[i];
        // The comma goes before each entry but the first, so none trails the last.
        text += i == 0 ? "\n  " : ",\n  ";
        // The type needs no escaping, being one of typeWord's fixed words. A missing time is an
        // unquoted null, which differs from a time of 0.
        text += "{" + jsonTextField("name", entry.name) + ", \"type\": \"" + typeWord(entry.type) +
                "\", \"size\": " + std::to_string(entry.size) +
                ", \"modified\": " + (entry.hasModified ? std::to_string(entry.modified) : "null");
        if (entry.type == ZorArchEntry::Type::SymbolicLink)
            text += ", " + jsonTextField("target", entry.linkTarget);
        if (verbose)
            text += ", \"method\": " + jsonString(methodName(entry.method)) +
                    ", \"compressed\": " + std::to_string(entry.storedSize) + ", \"crc\": \"" +
                    crcText(entry.crc) + "\", \"encryption\": " +
                    (encryptionName(entry.encryption) != nullptr
                         ? "\"" + std::string(encryptionName(entry.encryption)) + "\""
                         : std::string("null")) +
                    ", " + jsonTextField("comment", entry.comment);
        text +=
            ", \"refused\": " + (entry.refusal.empty() ? "null" : jsonString(entry.refusal)) + "}";
    }
    const Totals totals = totalsOf(entries);
    // Without entries the array closes on the same line, as "[]". The std::string is needed
    // because two plain literals cannot be joined with +.
    text += std::string(entries.empty() ? "" : "\n") +
            "], \"total\": {\"entries\": " + std::to_string(entries.size()) +
            ", \"bytes\": " + std::to_string(totals.bytes) +
            ", \"refused\": " + std::to_string(totals.refused) + "}}\n";
    return text;
}

}  // namespace zorrt_tool
