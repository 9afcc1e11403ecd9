// The POSIX build's help speaks of signals, TMPDIR and the manual page, never of the console.
#include "tool_runner.h"

namespace tool_test {
namespace {

// One run of the tool: its arguments, the texts its help must contain and those it must not. args
// needs at least one element, because failure messages print args[0].
struct HelpCase {
    std::vector<std::string> args;
    std::vector<const char*> says;
    std::vector<const char*> neverSays;
};

using SystemHelp = ToolTest;

TEST_F(SystemHelp, DescribesThePosixTool)
{
    // The two spellings of the key file variable cannot be confused: "$ZORRT_KEY_FILE" does not
    // occur inside "%ZORRT_KEY_FILE%" or "$env:ZORRT_KEY_FILE".
    const HelpCase cases[] = {
        {{"--help"},
         {"SIGINT, SIGTERM or SIGHUP", "128 + its number", "TMPDIR", "manual page is zorrt(1)"},
         {"Ctrl+C", "TEMP", "README", "0xC000013A"}},
        {{"read", "--help"},
         {"FIFO", "symbolic link", "$ZORRT_KEY_FILE"},
         {"%ZORRT_KEY_FILE%", "$env:"}},
        {{"encode", "--help"}, {"$ZORRT_KEY_FILE"}, {"%ZORRT_KEY_FILE%", "$env:"}},
        {{"extract", "--help"}, {"outside DEST"}, {"<>:", "PROGRA~1", "device names"}},
    };
    for (const auto& c : cases) {
        const ToolResult help = run(c.args);
        // A failed run ends the test here, since searching its output would only add misleading
        // failures.
        ASSERT_EQ(help.status, 0) << help.err;
        for (const char* text : c.says)
            EXPECT_NE(help.out.find(text), std::string::npos) << c.args[0] << ": " << text;
        for (const char* text : c.neverSays)
            EXPECT_EQ(help.out.find(text), std::string::npos) << c.args[0] << ": " << text;
    }
}

}  // namespace
}  // namespace tool_test
