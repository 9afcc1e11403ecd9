// The two forms of an archive's listing: aligned lines for people, JSON for scripts.
#ifndef ZORRT_TOOL_LISTING_FORMAT_H
#define ZORRT_TOOL_LISTING_FORMAT_H

#include <zorarchiver.h>

#include <string>
#include <vector>

namespace zorrt_tool {

// "file  1234  2024-05-01 12:00  name" per entry (names escaped, "[refused: reason]" after a
// refused one), then "N entries, M bytes", with "; K refused" when some are.
std::string listingAsText(const std::vector<ZorArchEntry>& entries);

// {"archive": ..., "complete": ..., "entries": [...], "total": {...}}. Names that are UTF-8
// come exactly; a byte that is not shows as the four characters \xNN.
std::string listingAsJson(const std::string& archive, const std::vector<ZorArchEntry>& entries,
                          bool complete);

// The text of a JSON string holding text.
std::string jsonString(const std::string& text);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_LISTING_FORMAT_H
