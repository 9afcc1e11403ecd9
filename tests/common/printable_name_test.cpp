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

// What would show a name reversed, on two lines, or as another name is escaped; the joiners
// that scripts and emoji need are not.
TEST(PrintableName, EscapesHiddenFormatCharacters)
{
    const Case cases[] = {
        {"bidi\xe2\x80\xae"
         "evil.txt",
         "bidi\\u202eevil.txt"},  // right-to-left override
        {"lre\xe2\x80\xaa pdf\xe2\x80\xac", "lre\\u202a pdf\\u202c"},
        {"isolate\xe2\x81\xa7 pdi\xe2\x81\xa9", "isolate\\u2067 pdi\\u2069"},
        {"rlm\xe2\x80\x8f lrm\xe2\x80\x8e alm\xd8\x9c", "rlm\\u200f lrm\\u200e alm\\u061c"},
        {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\u2028para\\u2029"},
        {"\xef\xbb\xbf"
         "bom",
         "\\ufeffbom"},
        {"zero\xe2\x80\x8bwidth word\xe2\x81\xa0joiner", "zero\\u200bwidth word\\u2060joiner"},
        {"family \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
         "family \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"},  // ZWJ stays
        {"\xe2\x80\x90 hyphen \xe2\x80\xaf nnbsp", "\xe2\x80\x90 hyphen \xe2\x80\xaf nnbsp"},
    };
    for (const Case& c : cases) {
        const std::string shown = zorcommon::printableName(c.name);
        EXPECT_EQ(shown, c.shown) << c.shown;
        EXPECT_EQ(zorcommon::printableName(shown), shown) << "escaped twice: " << c.shown;
    }
}

}  // namespace
