// Interrupts on Windows: Ctrl+C on the console the tool shares with the tests removes every
// temporary file, leaves the old output or the whole new one, and ends the tool with the
// status of an interrupted console program.
#include "tool_runner.h"
#include "zip_fixture.h"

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
            GTEST_SKIP() << "Ctrl+C cannot be sent: the tests run without a console (under wine, "
                            "run them in wineconsole on a display to have one)";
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

// The copy of standard input, wherever below TMPDIR the tool made it; empty when none.
std::filesystem::path standardInputCopy(const std::filesystem::path& temporary)
{
    std::error_code ignored;
    for (std::filesystem::recursive_directory_iterator it(temporary, ignored), end; it != end;
         it.increment(ignored))
        if (it->path().filename().string().rfind("zorrt-stdin-", 0) == 0)
            return it->path();
    return {};
}

// Standard input arrives through a pipe; the interrupt lands while its copy grows.
TEST_F(Interrupt, StandardInputFedSlowlyLeavesNoCopyAndNoOutput)
{
    zortest::writeZip(path("pack.zip"), {zortest::file("big.bin", std::string(8u << 20, 'b'))});
    const std::string archive = readFile(path("pack.zip"));
    const std::vector<std::string> commands[] = {{"extract", "-", "-C", "dest"},
                                                 {"read", "-", "-o", "out.bin"}};
    for (const auto& command : commands) {
        RunningTool tool = start(command, Input{"", true});
        ASSERT_TRUE(tool.feed(archive.substr(0, 4096))) << command[0];
        ASSERT_TRUE(waitUntil([&] { return !standardInputCopy(path(".tmp")).empty(); }, 20s))
            << command[0];
        if (!tool.interrupt())
            GTEST_SKIP() << "Ctrl+C cannot be sent: the tests run without a console (under wine, "
                            "run them in wineconsole on a display to have one)";
        const ToolResult result = tool.wait();
        EXPECT_EQ(result.status, kInterruptedStatus) << command[0] << "\n" << result.err;
        EXPECT_FALSE(std::filesystem::exists(path("out.bin"))) << command[0];
        EXPECT_TRUE(!std::filesystem::exists(path("dest")) || tree("dest").empty()) << command[0];
        EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{}) << command[0];
    }
}

}  // namespace
}  // namespace tool_test
