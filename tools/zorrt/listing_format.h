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
// method, the compressed size and the CRC before the name, an entry's comment on a line of its
// own after it ("    comment: ..."), and the archive's ("comment: ...") before the total.
std::string listingAsText(const ZorArchListing& listing, bool verbose = false);

// {"archive": ..., "complete": ..., "comment": ..., "entries": [...], "total": {...}}. Text
// that is UTF-8 comes exactly; where it is not, each stray byte shows as the four characters
// \xNN and a field "NAME_bytes" beside it ("name_bytes", "target_bytes", "comment_bytes"...)
// holds the exact bytes in hexadecimal, so that no two names read alike. verbose adds
// "method", "compressed", "crc" (eight hexadecimal digits) and "comment" to each entry.
std::string listingAsJson(const std::string& archive, const ZorArchListing& listing, bool complete,
                          bool verbose = false);

// The zip compression method's name: "stored", "deflate"..., "method N" for the others.
std::string methodName(std::uint16_t method);

// The text of a JSON string holding text.
std::string jsonString(const std::string& text);

// "\"key\": STRING", followed by ", \"key_bytes\": \"HEX\"" when text is not UTF-8.
std::string jsonTextField(const std::string& key, const std::string& text);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_LISTING_FORMAT_H
