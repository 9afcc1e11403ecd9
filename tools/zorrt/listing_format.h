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
// before the name, an entry's comment on a line of its own after it ("    comment: ..."), and
// the archive's ("comment: ...") before the total.
std::string listingAsText(const ZorArchListing& listing, bool verbose = false);

// The text listing made as entries come, for a listing too long to hold whole: each entry's
// lines, then the total. methodWidth: the method column's, as verbose listings widen it.
class TextListing {
public:
    explicit TextListing(bool verbose = false, std::size_t methodWidth = 10);
    // The lines of entry, counted in the total.
    std::string lines(const ZorArchEntry& entry);
    // The archive's comment when verbose, then "N entries, M bytes" and what was refused.
    std::string total(const std::string& comment) const;

private:
    bool verbose_;
    std::size_t methodWidth_;
    std::uint64_t entries_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t refused_ = 0;
};

// {"archive": ..., "complete": ..., "comment": ..., "entries": [...], "total": {...}}. Text
// that is UTF-8 comes exactly; where it is not, each stray byte shows as the four characters
// \xNN and a field "NAME_bytes" beside it ("name_bytes", "target_bytes", "comment_bytes"...)
// holds the exact bytes in hexadecimal, so that no two names read alike. verbose adds
// "method", "compressed", "crc" (eight hexadecimal digits), "encryption" ("zipcrypto",
// "aes-256", or null) and "comment" to each entry.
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
