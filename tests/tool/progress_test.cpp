// The progress line: only on a terminal, only after the work has run a while, never with -q,
// cleared before every message and at the end, with the bytes and entries of an extraction.
#include "tool_runner.h"
#include "zip_fixture.h"

#include <csignal>
#include <thread>

namespace tool_test {
namespace {

using namespace std::chrono_literals;

// Longer than the line's delay, so that the copy of standard input is still waiting when the
// line first appears.
constexpr auto kSlowInput = 900ms;
const char kClear[] = "\r\x1b[K";
const char kNoTerminal[] = "no pseudo-terminal here: wine offers no console a test can read back";

class Progress : public ToolTest {
protected:
    // pack.zip: two files of 3000 and 5000 bytes, and one entry that extraction refuses.
    void SetUp() override
    {
        zortest::writeZip(path("pack.zip"), {zortest::file("a.bin", std::string(3000, 'a')),
                                             zortest::file("b.bin", std::string(5000, 'b')),
                                             zortest::file("evil", "evil")});
        std::string zip = readFile(path("pack.zip"));
        // "evil" becomes "/evi" in both its headers: an absolute name.
        for (auto at = zip.find("evil"); at != std::string::npos; at = zip.find("evil", at))
            zip.replace(at, 4, "/evi");
        writeFile(path("pack.zip"), zip);
        archive_ = zip;
    }

    std::string archive_;
};

TEST_F(Progress, ExtractionShowsBytesAndEntriesAndPrintsMessagesAboveTheLine)
{
    if (!terminalsAvailable())
        GTEST_SKIP() << kNoTerminal;
    const ToolResult result = runOnTerminal({"extract", "-", "-C", "out"}, archive_, kSlowInput);
    EXPECT_EQ(result.status, 1);
    const std::string& terminal = result.err;
    EXPECT_NE(terminal.find("\rcopying standard input: "), std::string::npos) << terminal;
    // Totals from the listing: the refused entry counts neither as an entry nor in bytes.
    EXPECT_NE(terminal.find("\rextracting standard input: "), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" of 7.8 KiB ("), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" of 2 entries"), std::string::npos) << terminal;
    // The refusal starts on a cleared line and the line is drawn again below it, never
    // inside it.
    const std::string message = "zorarchiver: standard input: entry '/evi' refused:";
    const auto at = terminal.find(message);
    ASSERT_NE(at, std::string::npos) << terminal;
    EXPECT_EQ(terminal.compare(at - 4, 4, kClear), 0) << terminal;
    const auto end = terminal.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(terminal.substr(at, end - at).find('\x1b'), std::string::npos) << terminal;
    // Cleared at the end: the terminal is left on an empty line.
    EXPECT_EQ(terminal.substr(terminal.size() - 4), kClear) << terminal;
    // Standard output is no terminal: the summary comes plain.
    EXPECT_EQ(result.out, "2 entries, 8000 bytes; incomplete: 1 error\n");
    EXPECT_EQ(readFile(path("out/b.bin")), std::string(5000, 'b'));
}

TEST_F(Progress, QuietShowsNoLineAndNoSummaryButStillTheErrors)
{
    if (!terminalsAvailable())
        GTEST_SKIP() << kNoTerminal;
    const ToolResult result =
        runOnTerminal({"extract", "-q", "-", "-C", "out"}, archive_, kSlowInput);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("copying"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("entry '/evi' refused"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(path("out/a.bin")), std::string(3000, 'a'));
}

TEST_F(Progress, NoLineWhenStandardErrorIsNoTerminal)
{
    RunningTool tool = start({"extract", "-", "-C", "out"}, Input{"", true});
    std::this_thread::sleep_for(kSlowInput);
    ASSERT_TRUE(tool.feed(archive_));
    const ToolResult result = tool.wait();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.find('\r'), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("copying"), std::string::npos) << result.err;
}

TEST_F(Progress, ShortWorkShowsNoLine)
{
    if (!terminalsAvailable())
        GTEST_SKIP() << kNoTerminal;
    const ToolResult result = runOnTerminal({"extract", "-", "-C", "out"}, archive_, 0ms);
    EXPECT_EQ(result.err.find("extracting"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "2 entries, 8000 bytes; incomplete: 1 error\n");
}

TEST_F(Progress, AnInterruptLeavesTheTerminalOnACleanLine)
{
    if (!terminalsAvailable() || !signalsReachTheTool())
        GTEST_SKIP() << kNoTerminal;
    const ToolResult result =
        runOnTerminal({"extract", "-", "-C", "out"}, archive_, kSlowInput, SIGINT);
    EXPECT_EQ(result.signal, SIGINT);
    EXPECT_NE(result.err.find("\rcopying standard input: "), std::string::npos) << result.err;
    ASSERT_GE(result.err.size(), 4u);
    EXPECT_EQ(result.err.substr(result.err.size() - 4), kClear) << result.err;
}

// Read and encode show the phases the tool itself can follow.
TEST_F(Progress, ReadAndEncodeShowTheirPhases)
{
    if (!terminalsAvailable())
        GTEST_SKIP() << kNoTerminal;
    encodeFile("data.m", "clear text");
    const ToolResult read =
        runOnTerminal({"read", "-", "--type", "m", "--key-file", "key", "-o", "data.out"},
                      readFile(path("data.m")), kSlowInput);
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_NE(read.err.find("\rcopying standard input: "), std::string::npos) << read.err;
    EXPECT_EQ(read.err.substr(read.err.size() - 4), kClear) << read.err;
    EXPECT_EQ(readFile(path("data.out")), "clear text");

    const ToolResult encode = runOnTerminal({"encode", "-", "-o", "again.m", "--key-file", "key"},
                                            "more text", kSlowInput);
    EXPECT_EQ(encode.status, 0) << encode.err;
    EXPECT_NE(encode.err.find("\rreading standard input: "), std::string::npos) << encode.err;
    EXPECT_EQ(encode.err.substr(encode.err.size() - 4), kClear) << encode.err;

    const ToolResult quiet = runOnTerminal(
        {"encode", "-q", "-", "-o", "quiet.m", "--key-file", "key"}, "more text", kSlowInput);
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace tool_test
