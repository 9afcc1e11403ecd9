// Names are printed escaped: nothing in a name can forge a line or drive the terminal.
#include <printable_name.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    std::string name;
    std::string shown;
};

TEST(PrintableName, EscapesControlsAndStrayBytesOnly)
{
    const Case cases[] = {
        {"plain/name.txt", "plain/name.txt"},
        {"back\\slash", "back\\slash"},
        {"a\nforged line", "a\\nforged line"},
        {"cr\rtab\t", "cr\\rtab\\t"},
        {"\x1b[2J", "\\x1b[2J"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80", "caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80"},
        {"c1 \xc2\x9b", "c1 \\xc2\\x9b"},            // CSI as a C1 control
        {"nbsp \xc2\xa0", "nbsp \xc2\xa0"},          // the first code point after C1
        {"latin1 \xe9t\xe9", "latin1 \\xe9t\\xe9"},  // not UTF-8
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"cut \xe6\x97", "cut \\xe6\\x97"},
        {"past max \xf4\x90\x80\x80", "past max \\xf4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zorcommon::printableName(c.name), c.shown) << c.shown;
}

}  // namespace
