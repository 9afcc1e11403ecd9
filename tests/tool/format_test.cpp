// The pure parts of the tool's output: JSON strings of any name, the method and encryption
// columns of a verbose listing, and the wording of the progress line in each state it can be in.
#include "listing_format.h"
#include "progress_line.h"

#include <gtest/gtest.h>

namespace {

using zorrt_tool::jsonString;
using zorrt_tool::listingAsJson;
using zorrt_tool::listingAsText;
using zorrt_tool::ProgressState;
using zorrt_tool::progressText;

TEST(JsonString, KeepsUtf8AndEscapesWhatJsonCannotHold)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain.txt", "\"plain.txt\""},
        {"q\"uote\\back", "\"q\\\"uote\\\\back\""},
        {"line\nfeed\ttab\x1b[31m\x7f", "\"line\\u000afeed\\u0009tab\\u001b[31m\\u007f\""},
        {"\xc3\xbc"
         "ber \xe6\x97\xa5\xe6\x9c\xac",
         "\"\xc3\xbc"
         "ber \xe6\x97\xa5\xe6\x9c\xac\""},
        // Not UTF-8: a lone continuation byte, a cut sequence, an overlong form.
        {"a\x80z", "\"a\\\\x80z\""},
        {"cut\xe6\x97", "\"cut\\\\xe6\\\\x97\""},
        {"\xc0\xaf", "\"\\\\xc0\\\\xaf\""},
        {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
    };
    for (const auto& [name, json] : cases)
        EXPECT_EQ(jsonString(name), json) << name;
}

// For AES the method inside shows, with the strength beside it; the column widens for it alone.
TEST(VerboseListing, NamesEachMethodWithItsEncryption)
{
    const std::pair<std::uint16_t, ZorArchEntry::Encryption> rows[] = {
        {12, ZorArchEntry::Encryption::None},
        {8, ZorArchEntry::Encryption::Aes256},
        {0, ZorArchEntry::Encryption::ZipCrypto},
    };
    ZorArchListing listing;
    std::vector<ZorArchEntry>& entries = listing.entries;
    for (const auto& [method, encryption] : rows) {
        ZorArchEntry entry;
        entry.name = "e" + std::to_string(entries.size());
        entry.type = ZorArchEntry::Type::File;
        entry.method = method;
        entry.encryption = encryption;
        entries.push_back(entry);
    }
    const std::string text = listingAsText(listing, true);
    EXPECT_NE(text.find("  bzip2" + std::string(23, ' ') + "0  00000000  e0\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  deflate aes-256" + std::string(13, ' ') + "0  00000000  e1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  stored zipcrypto" + std::string(12, ' ') + "0  00000000  e2\n"),
              std::string::npos)
        << text;
    const std::string json = listingAsJson("a.zip", listing, true, true);
    EXPECT_NE(json.find("\"method\": \"bzip2\", \"compressed\": 0, \"crc\": \"00000000\", "
                        "\"encryption\": null"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"method\": \"deflate\", \"compressed\": 0, \"crc\": \"00000000\", "
                        "\"encryption\": \"aes-256\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"encryption\": \"zipcrypto\""), std::string::npos) << json;
}

TEST(ProgressText, SaysWhatIsKnownAndNothingElse)
{
    const std::uint64_t mib = 1024 * 1024;
    struct Case {
        ProgressState state;
        double seconds;
        std::string text;
    };
    const Case cases[] = {
        {{"extracting 'pack.zip'", 50 * mib, 200 * mib, true, 3, 10},
         10,
         "extracting 'pack.zip': 50.0 MiB of 200.0 MiB (25%), 3 of 10 entries, 5.0 MiB/s, "
         "30 s left"},
        {{"copying standard input", 3 * mib, 0, true, 0, 0},
         2,
         "copying standard input: 3.0 MiB, 1.5 MiB/s"},
        {{"reading 'big.m'", 0, 512 * mib, false, 0, 0},
         75.2,
         "reading 'big.m' (512.0 MiB), 1 min 16 s"},
        {{"copying standard input", 0, 0, true, 0, 0}, 0.6, "copying standard input: 0 B"},
        // An archive that yields more than its listing said never shows more than 100%.
        {{"extracting 'lie.zip'", 300, 200, true, 1, 1},
         1,
         "extracting 'lie.zip': 300 B of 200 B (100%), 1 of 1 entries, 300 B/s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressText(c.state, c.seconds, 200), c.text) << c.text;
}

TEST(ProgressText, FitsTheTerminalWithoutCuttingACharacter)
{
    const ProgressState state{"extracting '\xe6\x97\xa5\xe6\x9c\xac.zip'", 1, 2, true, 0, 0};
    // Nine columns leave eight characters: "extracti".
    EXPECT_EQ(progressText(state, 1, 9), "extracti");
    // Fifteen leave fourteen characters: the cut falls after a whole UTF-8 sequence, and one
    // column short of it the sequence is left out whole.
    EXPECT_EQ(progressText(state, 1, 15), "extracting '\xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_EQ(progressText(state, 1, 14), "extracting '\xe6\x97\xa5");
}

}  // namespace
