// The channels of a sibling library: the one shape of its lines, and nothing thrown at callers.
#include <library_channels.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using zorcommon::LibraryChannels;

// Keeps errors and output apart, so a line sent down the wrong channel shows up in the comparison.
struct Collected {
    std::vector<std::string> errors;
    std::vector<std::string> output;
};

// The handlers hold collected by reference, so it must live for as long as channels may still
// deliver to them.
void collectInto(LibraryChannels& channels, Collected& collected)
{
    channels.installErrorHandler([&collected](const char* text) {
        collected.errors.emplace_back(text);
        return 0;
    });
    channels.installOutputHandler([&collected](const char* text) {
        collected.output.emplace_back(text);
        return 0;
    });
}

TEST(LibraryChannels, EachCallIsOneLineOfThePrefixedShape)
{
    LibraryChannels channels("lib");
    Collected collected;
    collectInto(channels, collected);
    channels.error("archive.zip", "it is damaged");
    // The newline would start a forged second line and the escape byte would drive a terminal. The
    // last three bytes are UTF-8 for U+202E: e2 gives 0x2000, 80 adds 0 and ae adds 0x2e.
    channels.error("evil\nlib: forged\x1b[31m\xe2\x80\xae", "refused");
    channels.error("out of memory");
    // Finished text must pass unchanged, without a second prefix or line end.
    channels.errorText("lib: a finished line\n");
    channels.output("  inflating: a.txt\n");
    const std::vector<std::string> errors{
        "lib: archive.zip: it is damaged\n",
        "lib: evil\\nlib: forged\\x1b[31m\\u202e: refused\n",  // the subject is a name: escaped
        "lib: out of memory\n",
        "lib: a finished line\n",
    };
    EXPECT_EQ(collected.errors, errors);
    EXPECT_EQ(collected.output, std::vector<std::string>{"  inflating: a.txt\n"});
}

TEST(LibraryChannels, MissingRefusingAndThrowingHandlersNeverReachTheCaller)
{
    LibraryChannels channels("lib");
    EXPECT_NO_THROW(channels.error("no handler yet"));
    int refusals = 0;
    // The comma expression counts the call, then returns -1 as the refusal.
    channels.installErrorHandler([&refusals](const char*) { return ++refusals, -1; });
    channels.error("a", "b");
    channels.error("c");
    EXPECT_EQ(refusals, 2);  // a refusal does not silence the next line
    channels.installErrorHandler([](const char*) -> int { throw std::runtime_error("no"); });
    // An int is not a std::exception, so catching only that type would let this one through.
    channels.installOutputHandler([](const char*) -> int { throw 42; });
    EXPECT_NO_THROW(channels.error("x", "y"));
    EXPECT_NO_THROW(channels.output("z\n"));
}

}  // namespace
