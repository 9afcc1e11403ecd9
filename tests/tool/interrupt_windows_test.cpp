// Interrupts on Windows: Ctrl+Break sent to the tool's console process group removes every
// temporary file, leaves the old output or the whole new one, and ends the tool with the
// status of an interrupted console program.
#include "tool_runner.h"

#include <thread>

namespace tool_test {
namespace {

using namespace std::chrono_literals;

// What a console program ended by Ctrl+C or Ctrl+Break reports.
constexpr int kInterruptedStatus = static_cast<int>(0xC000013A);

using Interrupt = ToolTest;

TEST_F(Interrupt, ReadToAFileLeavesTheOldOrTheWholeNewOutputAndNoTemporary)
{
    const std::string large(64u << 20, 'n');
    writeFile(path("large.txt"), large);
    int interrupted = 0;
    for (const auto after : {0ms, 50ms, 200ms}) {
        writeFile(path("out.bin"), "old output\n");
        RunningTool tool = start({"read", "large.txt", "-o", "out.bin"});
        std::this_thread::sleep_for(after);
        if (!tool.interrupt())
            GTEST_SKIP() << "Ctrl+Break cannot be sent: the tests share no console with the tool "
                            "(wine without a display gives none)";
        const ToolResult result = tool.wait();
        EXPECT_TRUE(result.status == kInterruptedStatus || result.status == 0) << result.status;
        interrupted += result.status == kInterruptedStatus ? 1 : 0;
        const std::string now = readFile(path("out.bin"));
        EXPECT_TRUE(now == "old output\n" || now == large) << now.size() << " bytes";
        EXPECT_EQ(tree("."), (std::vector<std::string>{".tmp/", "large.txt", "out.bin"}));
        EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
    }
    EXPECT_GT(interrupted, 0) << "every read finished before its interrupt";
}

}  // namespace
}  // namespace tool_test
