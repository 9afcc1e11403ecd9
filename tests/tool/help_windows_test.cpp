// The Windows build's help speaks of Ctrl+C, TEMP and the README, and of the names Windows
// refuses; nothing of signals, TMPDIR, FIFOs or a manual page.
#include "tool_runner.h"

namespace tool_test {
namespace {

struct HelpCase {
    std::vector<std::string> args;
    std::vector<const char*> says;
    std::vector<const char*> neverSays;
};

using SystemHelp = ToolTest;

TEST_F(SystemHelp, DescribesTheWindowsTool)
{
    const HelpCase cases[] = {
        {{"--help"},
         {"Ctrl+C", "Ctrl+Break", "0xC000013A", "TEMP or TMP", "README"},
         {"SIGINT", "SIGTERM", "SIGHUP", "SIGKILL", "128 +", "TMPDIR", "zorrt(1)"}},
        {{"read", "--help"},
         {"%ZORRT_KEY_FILE%", "$env:ZORRT_KEY_FILE", "device OUT"},
         {"FIFO", "symbolic link", "$ZORRT_KEY_FILE;"}},
        {{"encode", "--help"}, {"%ZORRT_KEY_FILE%", "$env:ZORRT_KEY_FILE"}, {"$ZORRT_KEY_FILE;"}},
        {{"extract", "--help"},
         {"device names (CON, NUL", "COM1", "<>:\"|?*", "trailing dot or blank", "only in case",
          "PROGRA~1"},
         {}},
    };
    for (const auto& c : cases) {
        const ToolResult help = run(c.args);
        ASSERT_EQ(help.status, 0) << help.err;
        for (const char* text : c.says)
            EXPECT_NE(help.out.find(text), std::string::npos) << c.args[0] << ": " << text;
        for (const char* text : c.neverSays)
            EXPECT_EQ(help.out.find(text), std::string::npos) << c.args[0] << ": " << text;
    }
}

}  // namespace
}  // namespace tool_test
