/*
 * Checks how message templates are expanded and what is reported when there is nothing to expand.
 * The table-driven test registers one template per case, formats it with nine arguments and
 * compares both text and length. The remaining tests cover empty text, unknown identifiers and
 * refused calls. Several buffers start as "junk", so a result that was emptied can be told from
 * one that was never touched.
 */
#include "test_catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>

namespace {

struct FormatCase {
    const char* name;
    const char* text;
    // Elements that a case does not list are null pointers.
    std::array<const char*, 9> args;
    const char* expected;
};

// Positions do not move the sequence on: "%2 %s %s" with "a" and "b" gives "b a b", as the first
// %s still takes the first argument. A percent sign that starts no known form stays as it is, and
// arguments are copied without being expanded again.
const FormatCase formatCases[] = {
    {"sequence", "%s and %s", {"a", "b"}, "a and b"},
    {"reordered positions", "%2 before %1", {"a", "b"}, "b before a"},
    {"repeated position", "%1-%1-%1", {"x"}, "x-x-x"},
    {"all nine positions",
     "%9%8%7%6%5%4%3%2%1",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
     "987654321"},
    {"mixed sequence and positions", "%2 %s %s", {"a", "b"}, "b a b"},
    {"percent escape", "100%% sure, %%%%", {}, "100% sure, %%"},
    {"lone percent signs", "50% off %d %0 %", {}, "50% off %d %0 %"},
    {"null argument", "[%s] [%1]", {nullptr}, "[(null)] [(null)]"},
    {"argument read verbatim", "<%s>", {"C:%s%n%1%%"}, "<C:%s%n%1%%>"},
    {"positional argument read verbatim", "<%1>", {"%2%s"}, "<%2%s>"},
    {"no arguments", "plain text", {}, "plain text"},
    {"empty argument", "[%s]", {""}, "[]"},
    {"multi-byte text", "\x83\x74\x83\x40 %1", {"\xC3\xA9"}, "\x83\x74\x83\x40 \xC3\xA9"},
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class Formatting : public ::testing::TestWithParam<FormatCase> {
protected:
    // The templates are registered in the primary table only. Fixing the language keeps the
    // environment of the machine out of the result.
    void SetUp() override { vqSetLanguage("en"); }
    void TearDown() override { vqSetLanguage(nullptr); }
};

TEST_P(Formatting, ExpandsTemplate)
{
    const FormatCase& c = GetParam();
    TestCatalogue catalogue(0x51, {{1, c.text, nullptr}});
    ASSERT_EQ(catalogue.addPrimary(), 0);
    char buffer[256];
    const auto& a = c.args;
    // All nine are passed every time, so a template may name any position; the unused ones are
    // null.
    int written = formatInto(buffer, sizeof buffer, catalogue.id(1), a[0], a[1], a[2], a[3], a[4],
                             a[5], a[6], a[7], a[8]);
    EXPECT_EQ(written, static_cast<int>(std::strlen(c.expected)));
    EXPECT_STREQ(buffer, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Templates, Formatting, ::testing::ValuesIn(formatCases),
                         [](const auto& info) {
                             // Replaces what googletest does not accept in a test name, so "null
                             // argument" becomes "null_argument".
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Length 0 is the result both for an empty template and for a template whose only argument is
// empty. The buffer must end up as an empty string in both cases.
TEST(FormattingResult, EmptyTextIsNoText)
{
    TestCatalogue catalogue(0x52, {{1, "", nullptr}, {2, "%s", nullptr}});
    ASSERT_EQ(catalogue.addPrimary(), 0);
    char buffer[8] = "junk";
    EXPECT_EQ(formatInto(buffer, sizeof buffer, catalogue.id(1)), 0);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "junk");
    EXPECT_EQ(formatInto(buffer, sizeof buffer, catalogue.id(2), ""), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(FormattingResult, UnknownIdentifierProducesNothing)
{
    TestCatalogue catalogue(0x53, {{1, "known", nullptr}});
    ASSERT_EQ(catalogue.addPrimary(), 0);
    char buffer[16] = "junk";
    // The facility is registered but has no message 2. Below 1 covers both zero and a negative
    // result.
    EXPECT_LT(formatInto(buffer, sizeof buffer, catalogue.id(2)), 1);
    EXPECT_STREQ(buffer, "");
    // An identifier carries the facility in its upper 16 bits and the message number in the lower
    // 16. Facility 0x54 is not registered here, and the value after it is negative as an int32_t.
    EXPECT_LT(formatInto(buffer, sizeof buffer, (0x54 << 16) | 1), 1);
    EXPECT_LT(formatInto(buffer, sizeof buffer, static_cast<int32_t>(0xFFFF0001u)), 1);
}

TEST(FormattingResult, RefusesMissingContextOrRoom)
{
    TestCatalogue catalogue(0x55, {{1, "known", nullptr}});
    ASSERT_EQ(catalogue.addPrimary(), 0);
    char buffer[16] = "junk";
    // With no room not even a terminator may be written, so the old content stays.
    EXPECT_LT(formatInto(buffer, 0, catalogue.id(1)), 1);
    EXPECT_STREQ(buffer, "junk");
    va_list none{};
    // Called directly, because the context itself is one of the things left out.
    EXPECT_LT(vq_vsprintm(nullptr, buffer, sizeof buffer, catalogue.id(1), none), 1);
    EXPECT_LT(vq_vsprintm(vqGetMessageContext(), nullptr, 16, catalogue.id(1), none), 1);
}

}  // namespace
