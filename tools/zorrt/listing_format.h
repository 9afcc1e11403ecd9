// The two forms of an archive's listing: aligned lines for people, JSON for scripts.
#ifndef ZORRT_TOOL_LISTING_FORMAT_H
#define ZORRT_TOOL_LISTING_FORMAT_H

#include <zorarchiver.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zorrt_tool {

// "file  1234  2024-05-01 12:00  name" per entry (names escaped, "[refused: reason]" after a
// refused one), then "N entries, M bytes", with "; K refused" when some are. verbose adds the
// method (with the encryption after it: "deflate aes-256"), the compressed size and the CRC
// before the name.
std::string listingAsText(const std::vector<ZorArchEntry>& entries, bool verbose = false);

// {"archive": ..., "complete": ..., "entries": [...], "total": {...}}. Names that are UTF-8
// come exactly; a byte that is not shows as the four characters \xNN. verbose adds "method",
// "compressed", "crc" (eight hexadecimal digits) and "encryption" ("zipcrypto", "aes-256",
// or null) to each entry.
std::string listingAsJson(const std::string& archive, const std::vector<ZorArchEntry>& entries,
                          bool complete, bool verbose = false);

// The zip compression method's name: "stored", "deflate"..., "method N" for the others.
std::string methodName(std::uint16_t method);

// The text of a JSON string holding text.
std::string jsonString(const std::string& text);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_LISTING_FORMAT_H
