// Shell patterns on entry names: what each form matches, holds and takes a part of, and that a
// name of many components costs one pass, whatever stars the pattern holds.
#include <zorarchiver/engine/glob_pattern.h>

#include <gtest/gtest.h>

#include <chrono>

namespace {

struct GlobCase {
    const char* pattern;
    const char* name;
    bool matches;  // the whole name
    bool holds;    // the name or a folder holding it
    bool part;     // a part from a component's start to a component's end
};

const GlobCase kCases[] = {
    {"a.txt", "a.txt", true, true, true},
    {"a.txt", "d/a.txt", false, false, true},
    {"docs", "docs/sub/b.md", false, true, true},
    {"sub", "docs/sub/b.md", false, false, true},
    {"ub", "docs/sub/b.md", false, false, false},  // parts start at a component
    {"doc", "docs/sub", false, false, false},      // and end at one
    {"*.c", "src/main.c", false, false, true},
    {"*.c", "main.c", true, true, true},
    {"*", "a/b", false, true, true},
    {"**.c", "src/lib/x.c", true, true, true},
    {"src/**", "src/lib/x.c", true, true, true},
    {"**/x.c", "x.c", false, false, false},
    {"?EADME", "README", true, true, true},
    {"?", "/", false, false, false},  // '?' never matches '/'
    {"a?c", "a/c", false, false, false},
    {"[l]*", "lib", true, true, true},
    {"[!l]*", "lib", false, false, false},
    {"[a-c]x", "bx", true, true, true},
    {"[^a-c]x", "dx", true, true, true},
    {"[/]", "/", false, false, false},  // nor does a set
    {"[]]", "]", true, true, true},     // ']' first is in the set
    {"[ab", "[ab", true, true, true},   // an unclosed '[' is itself
    {"\\*", "*", true, true, true},
    {"\\*", "x", false, false, false},
    {"a\\", "a\\", true, true, true},  // a trailing backslash is itself
    {"", "", true, true, true},
    {"", "a", false, false, false},
    {"*", "a//b", false, true, true},  // the empty component between the slashes
};

TEST(ZorarchiverGlobPattern, EachFormMatchesWhatItSays)
{
    for (const GlobCase& c : kCases) {
        const zorarchiver::GlobPattern pattern(c.pattern);
        EXPECT_EQ(pattern.matches(c.name), c.matches) << c.pattern << " on " << c.name;
        EXPECT_EQ(pattern.matchesOrHolds(c.name), c.holds) << c.pattern << " on " << c.name;
        EXPECT_EQ(pattern.matchesAPart(c.name), c.part) << c.pattern << " on " << c.name;
        EXPECT_EQ(zorarchiver::globMatches(c.pattern, c.name), c.matches);
    }
}

// Tried at every folder and every part, these took minutes on a 64 KiB name (once the cube of
// its components); one pass takes milliseconds.
TEST(ZorarchiverGlobPattern, ANameOfManyComponentsIsReadOnce)
{
    std::string name;
    for (int i = 0; i < 30000; ++i)
        name += "d/";
    name += "f";
    const char* patterns[] = {"*.o", "**.o", "**/x/**", "d*d*d*d*x", "**d**d**d**x"};
    const auto started = std::chrono::steady_clock::now();
    for (const char* text : patterns) {
        const zorarchiver::GlobPattern pattern(text);
        EXPECT_FALSE(pattern.matchesOrHolds(name)) << text;
        EXPECT_FALSE(pattern.matchesAPart(name)) << text;
    }
    EXPECT_TRUE(zorarchiver::GlobPattern("**/f").matches(name));
    EXPECT_TRUE(zorarchiver::GlobPattern("d/d").matchesAPart(name));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace
