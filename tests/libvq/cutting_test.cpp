/*
 * Checks that a message too long for its buffer is cut at a whole character and never written past
 * the room given. Each case registers its text in a catalogue, formats it into a buffer filled
 * with a marker byte, and compares the result, the returned length and the untouched rest. A
 * separate test does the same for a long argument in a large buffer. The language is reset
 * afterwards, since it is set for the library as a whole.
 */
#include "test_catalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

namespace {

// room includes the terminator: "abcdef" fits in 7, while 6 leaves "abcde". expected is the text
// after the cut, without its terminator.
struct CutCase {
    const char* name;
    const char* language;
    const char* text;
    const char* argument;
    size_t room;
    const char* expected;
};

// "\x83\x74\x83\x40" is two Shift-JIS characters; "\xB1" a single-byte one.
// "\xC3\xA9", "\xE2\x82\xAC" and "\xF0\x9F\x98\x80" are UTF-8 sequences of 2, 3 and 4 bytes.
const CutCase cutCases[] = {
    {"exact fit", "en", "abcdef", "", 7, "abcdef"},
    {"one over", "en", "abcdef", "", 6, "abcde"},
    {"room for the terminator only", "en", "abcdef", "", 1, ""},
    {"cut inside an argument", "en", "%s!", "abc", 3, "ab"},
    {"shift-jis fits exactly", "ja", "\x83\x74\x83\x40", "", 5, "\x83\x74\x83\x40"},
    {"shift-jis cut before a half character", "ja", "\x83\x74\x83\x40", "", 4, "\x83\x74"},
    {"shift-jis first character does not fit", "ja", "\x83\x74", "", 2, ""},
    {"shift-jis argument", "ja", "%1", "a\x83\x74", 3, "a"},
    {"shift-jis single-byte characters", "ja", "\xB1\xB1\xB1", "", 3, "\xB1\xB1"},
    {"shift-jis lead byte of the upper range", "ja", "a\xE0\x40", "", 3, "a"},
    {"utf-8 two bytes", "en", "a\xC3\xA9", "", 3, "a"},
    {"utf-8 three bytes", "en", "\xE2\x82\xAC\xE2\x82\xAC", "", 6, "\xE2\x82\xAC"},
    {"utf-8 three bytes fit", "en", "\xE2\x82\xAC\xE2\x82\xAC", "", 7, "\xE2\x82\xAC\xE2\x82\xAC"},
    {"utf-8 four bytes", "en", "\xF0\x9F\x98\x80", "", 4, ""},
    {"utf-8 argument", "en", "<%s>", "\xC3\xA9\xC3\xA9", 5, "<\xC3\xA9"},
    {"nothing after the cut", "en", "%sb", "\xC3\xA9", 2, ""},
};

// Makes googletest show the case's name in place of the struct's raw content.
void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class Cutting : public ::testing::TestWithParam<CutCase> {
protected:
    void TearDown() override { vqSetLanguage(nullptr); }
};

// Once something has been cut, nothing later may be added. For "%sb" with a two-byte argument and
// room 2, one byte is free; the argument does not fit, and the "b" that would fit is dropped too.
TEST_P(Cutting, StaysInsideRoomAndCharacters)
{
    const CutCase& c = GetParam();
    vqSetLanguage(c.language);
    // The same text goes into both tables, so a case formats its own text in either language.
    TestCatalogue catalogue(0x61, {{1, c.text, c.text}});
    ASSERT_EQ(catalogue.addPrimary(), 0);
    ASSERT_EQ(catalogue.addJapanese(), 0);

    char buffer[32];
    // 0x7F is positive whether char is signed or not, so the comparison below works on both kinds
    // of platform.
    std::memset(buffer, 0x7F, sizeof buffer);
    int written = formatInto(buffer, c.room, catalogue.id(1), c.argument);

    size_t length = std::strlen(c.expected);
    EXPECT_EQ(written, static_cast<int>(length));
    EXPECT_EQ(std::string(buffer, std::strlen(buffer)), c.expected);
    // With room 3, for example, bytes 0 to 2 may change and bytes 3 to 31 must still hold the
    // marker.
    for (size_t i = c.room; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], 0x7F) << "written past the room at " << i;
}

// Test names may hold only letters, digits and underscores, so "one over" becomes "one_over".
INSTANTIATE_TEST_SUITE_P(Rooms, Cutting, ::testing::ValuesIn(cutCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// The caller's pattern: room 2047 in a 2048-byte buffer, then a line feed of its own.
TEST(CuttingLongText, LeavesTheLastByteAlone)
{
    vqSetLanguage("en");
    std::string longArgument(5000, 'x');
    TestCatalogue catalogue(0x62, {{1, "%s", nullptr}});
    ASSERT_EQ(catalogue.addPrimary(), 0);
    char buffer[2048];
    buffer[2047] = 0x7F;
    // Room 2047 gives 2046 characters and a terminator at index 2046, which leaves index 2047
    // alone.
    EXPECT_EQ(formatInto(buffer, 2047, catalogue.id(1), longArgument.c_str()), 2046);
    EXPECT_EQ(std::strlen(buffer), 2046u);
    EXPECT_EQ(buffer[2047], 0x7F);
    vqSetLanguage(nullptr);
}

}  // namespace
