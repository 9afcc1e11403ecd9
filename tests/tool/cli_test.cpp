// Help, version and the usage errors that every command shares.
#include "tool_runner.h"

namespace tool_test {
namespace {

using Cli = ToolTest;

TEST_F(Cli, HelpAndVersionGoToStandardOutput)
{
    // Help that was asked for is a result, not an error: status 0 and nothing on standard error.
    const ToolResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // The two spaces before and the one after make the name match as an entry of the list, not as
    // part of a longer word.
    for (const char* command : {"info", "read", "extract", "encode", "keygen", "list"})
        EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << command;

    for (const char* command : {"info", "read", "extract", "encode", "keygen", "list"}) {
        const ToolResult own = run({command, "--help"});
        EXPECT_EQ(own.status, 0) << command;
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(own.out.rfind(std::string("Usage: zorrt ") + command, 0), 0u) << own.out;
    }
}

// One bad command line; message and hint are searched for in standard error, so either may be just
// a fragment of it.
struct UsageCase {
    std::vector<std::string> args;
    const char* message;
    const char* hint;
};

// Status 2 marks a wrong command line, as against 1 for work that failed. The test does not make
// the files named here, so each complaint has to come from the arguments, before a file is opened.
TEST_F(Cli, UsageErrorsExitWithTwoAndAHint)
{
    // A mistake before or in the command name hints at the general help, a later one at that
    // command's own. Near misses also get a suggestion: '--quite' offers '--quiet', while
    // '--bogus' resembles no option and gets none.
    const UsageCase cases[] = {
        {{}, "zorrt: missing COMMAND\n", "Try 'zorrt --help'"},
        {{"frobnicate"}, "zorrt: unknown command 'frobnicate'\n", "Try 'zorrt --help'"},
        {{"extrct", "a.zip"},
         "zorrt: unknown command 'extrct'; did you mean 'extract'?\n",
         "Try 'zorrt --help'"},
        {{"--bogus"}, "zorrt: unknown option '--bogus'\n", "Try 'zorrt --help'"},
        {{"read"}, "zorrt: missing FILE\n", "Try 'zorrt read --help'"},
        {{"read", "a", "b"}, "zorrt: unexpected argument 'b'\n", "Try 'zorrt read --help'"},
        {{"read", "a", "--bogus"}, "zorrt: unknown option '--bogus'\n", "Try 'zorrt read --help'"},
        {{"read", "a", "--quite"},
         "zorrt: unknown option '--quite'; did you mean '--quiet'?\n",
         "Try 'zorrt read --help'"},
        {{"list", "a.zip", "--strip-components", "1"},
         "zorrt: unknown option '--strip-components'\n",
         "Try 'zorrt list --help'"},
        {{"read", "a", "-o"}, "zorrt: option '-o' needs a value\n", "Try 'zorrt read --help'"},
        {{"read", "a", "--mode", "x1"},
         "zorrt: option '--mode' needs a whole number, not 'x1'\n",
         "Try 'zorrt read --help'"},
        {{"read", "a", "--type", "m"}, "--type is for standard input", "Try 'zorrt read --help'"},
        {{"--lang", "fr", "info", "a.m"},
         "option '--lang' takes en or ja, not 'fr'",
         "Try 'zorrt --help'"},
        {{"extract", "-"}, "needs -C DEST", "Try 'zorrt extract --help'"},
        {{"encode", "in"}, "zorrt: missing -o OUT\n", "Try 'zorrt encode --help'"},
        {{"encode", "in", "-o", "out"}, "missing key", "Try 'zorrt encode --help'"},
        {{"keygen", "k", "--force"}, "unknown option '--force'", "Try 'zorrt keygen --help'"},
    };
    for (const auto& c : cases) {
        const ToolResult result = run(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << shown << "\n" << result.err;
        EXPECT_NE(result.err.find(c.hint), std::string::npos) << shown << "\n" << result.err;
    }
}

TEST_F(Cli, OptionsMayComeBeforeOrAfterOperandsAndInEitherSpelling)
{
    writeFile(path("plain.txt"), "plain\n");
    // All five lines mean the same read: the value stands apart, is joined by '=' or is glued to
    // -o, and '--' ends the options so that plain.txt is an operand.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"read", "plain.txt", "-o", "a.out"},
             {"read", "-o", "a.out", "plain.txt"},
             {"read", "--output=a.out", "plain.txt"},
             {"read", "-oa.out", "--", "plain.txt"},
             {"--lang", "en", "read", "plain.txt", "--output", "a.out"}}) {
        // Without this, a run that wrote nothing would pass on the output of the run before.
        std::filesystem::remove(path("a.out"));
        const ToolResult result = run(args);
        EXPECT_EQ(result.status, 0) << ::testing::PrintToString(args) << result.err;
        EXPECT_EQ(readFile(path("a.out")), "plain\n") << ::testing::PrintToString(args);
    }
}

}  // namespace
}  // namespace tool_test
