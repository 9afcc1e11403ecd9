// Interrupts: wherever SIGINT, SIGTERM or SIGHUP lands, the tool ends by that signal, every
// final name is absent, as it was, or complete, and no temporary file remains anywhere.
#include "tool_runner.h"

#include <csignal>
#include <cstdlib>
#include <thread>

namespace tool_test {
namespace {

using namespace std::chrono_literals;

// 128 MiB, a multiple of 16, so largeContents fills the string exactly with 8,388,608 lines. The
// size gives a signal time to land before the work is done.
constexpr std::size_t kLargeSize = 128u << 20;

// Numbered 16-byte lines; mark tells an old file from a new one, and the numbers show any
// lost, doubled or moved part.
std::string largeContents(char mark)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(kLargeSize, '\n');
    for (std::size_t line = 0; line < kLargeSize / 16; ++line) {
        char* at = &text[line * 16];
        at[0] = mark;
        for (int digit = 0; digit < 14; ++digit)
            at[14 - digit] = kDigits[(line >> (4 * digit)) & 0xF];
    }
    return text;
}

struct Moment {
    int signal;
    std::chrono::milliseconds after;  // from the start of the tool
};

// From before the tool has set anything up to well into its work.
const Moment kMoments[] = {{SIGINT, 0ms},
                           {SIGTERM, 20ms},
                           {SIGHUP, 60ms},
                           {SIGINT, 150ms},
                           {SIGTERM, 300ms}};

// sigabbrev_np is a glibc extension that gives "INT" for SIGINT. It returns null for an unknown
// number, which std::string must not be built from, so pass only real signals.
std::string signalName(int number) { return sigabbrev_np(number); }

class Interrupt : public ToolTest {
protected:
    // With SIGPIPE ignored, writing to a pipe whose reader has ended fails with an error instead
    // of killing the test program.
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }  // feeding a tool that is gone

    // large.zip holds big.bin (newContents) and small.txt.
    void makeArchive()
    {
        std::filesystem::create_directory(path("content"));
        writeFile(path("content/big.bin"), newContents);
        writeFile(path("content/small.txt"), "small\n");
        // The cd affects only the child shell. It makes the entries plain big.bin and small.txt,
        // without a content/ prefix, and ../large.zip lands in the test's folder.
        const std::string command = "cd '" + path("content").string() +
                                    "' && '" CMAKE_COMMAND
                                    "' -E tar cf ../large.zip --format=zip big.bin small.txt";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::filesystem::remove_all(path("content"));
    }

    // Names in the test's folder that start with prefix.
    std::vector<std::string> namesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> names;
        // rfind with position 0 matches only at the start of the name. The prefix "out.bin."
        // therefore finds names with something after the dot, but not out.bin itself.
        for (const auto& entry : std::filesystem::directory_iterator(path(".")))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }

    // The copy of standard input, wherever below TMPDIR the tool made it; empty when none.
    std::filesystem::path standardInputCopy() const
    {
        // The tool may create and remove folders during this walk. The error_code overloads keep
        // that from throwing; a missing .tmp simply gives the end iterator.
        std::error_code ignored;
        for (std::filesystem::recursive_directory_iterator it(path(".tmp"), ignored), end;
             it != end; it.increment(ignored))
            if (it->path().filename().string().rfind("zorrt-stdin-", 0) == 0)
                return it->path();
        return {};
    }

    // The tool either ended by the signal or had finished; nothing else is acceptable.
    static bool endedBy(const ToolResult& result, int signal, const std::string& context)
    {
        EXPECT_TRUE(result.signal == signal || (result.signal == 0 && result.status == 0))
            << context << ": status " << result.status << ", signal " << result.signal << "\n"
            << result.err;
        // True only for an end by the signal, so callers can count real interruptions and apply
        // stricter checks to finished runs.
        return result.signal == signal;
    }

    const std::string newContents = largeContents('n');
};

// Each file in dir is one of the archive's, whole, or (with old contents) as it was before.
void expectOnlyCompleteFiles(const std::filesystem::path& dir, const std::string& newBig,
                             const std::string& oldBig, const std::string& context)
{
    // No folder at all is a valid outcome: the signal may land before the tool creates it.
    if (!std::filesystem::exists(dir))
        return;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const std::string contents = readFile(entry.path());
        // An empty oldBig means nothing was there before, so only the new contents pass.
        // EXPECT_TRUE with the size keeps 128 MiB of text out of a failure message.
        if (name == "big.bin")
            EXPECT_TRUE(contents == newBig || (!oldBig.empty() && contents == oldBig))
                << context << ": big.bin has " << contents.size() << " bytes";
        else if (name == "small.txt")
            EXPECT_TRUE(contents == "small\n" || (!oldBig.empty() && contents == "old\n"))
                << context;
        else
            ADD_FAILURE() << context << ": left in the destination: " << name;
    }
}

TEST_F(Interrupt, ExtractionLeavesNewAndReplacedFilesAbsentIntactOrComplete)
{
    makeArchive();
    const std::string oldBig = largeContents('o');
    int interrupted = 0;
    for (const bool replacing : {false, true}) {
        int moment = 0;
        for (const Moment& at : kMoments) {
            // Each run gets its own folder, new-0 to new-4 and then old-0 to old-4, so nothing
            // left by one run can affect the check of another.
            const std::string dest = (replacing ? "old-" : "new-") + std::to_string(moment++);
            const std::string context = dest + " " + signalName(at.signal);
            if (replacing) {
                std::filesystem::create_directory(path(dest));
                writeFile(path(dest) / "big.bin", oldBig);
                writeFile(path(dest) / "small.txt", "old\n");
            }
            RunningTool tool = start({"extract", "large.zip", "-C", dest});
            std::this_thread::sleep_for(at.after);
            tool.signal(at.signal);
            const ToolResult result = tool.wait();
            if (endedBy(result, at.signal, context)) {
                ++interrupted;
            } else {
                // A run that outpaced its signal has to have extracted everything.
                EXPECT_EQ(tree(dest), (std::vector<std::string>{"big.bin", "small.txt"}));
            }
            expectOnlyCompleteFiles(path(dest), newContents, replacing ? oldBig : "", context);
            if (replacing) {
                // expectOnlyCompleteFiles looks only at files that are present, so a replaced file
                // that vanished has to be caught here.
                EXPECT_TRUE(std::filesystem::exists(path(dest) / "big.bin")) << context;
            }
            EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{}) << context;
        }
    }
    // Without this the test could pass on a fast machine without ever interrupting an extraction.
    EXPECT_GT(interrupted, 0) << "every extraction finished before its signal";
}

TEST_F(Interrupt, ReadToAFileLeavesTheOldOrTheWholeNewOutputAndNoTemporary)
{
    writeFile(path("large.txt"), newContents);
    const std::string oldContents = "old output\n";
    int interrupted = 0;
    for (const Moment& at : kMoments) {
        const std::string context =
            signalName(at.signal) + " after " + std::to_string(at.after.count()) + " ms";
        // Put back for each moment, because a run that finished leaves the new contents behind.
        writeFile(path("out.bin"), oldContents);
        RunningTool tool = start({"read", "large.txt", "-o", "out.bin"});
        std::this_thread::sleep_for(at.after);
        tool.signal(at.signal);
        if (endedBy(tool.wait(), at.signal, context))
            ++interrupted;
        const std::string now = readFile(path("out.bin"));
        EXPECT_TRUE(now == oldContents || now == newContents)
            << context << ": out.bin has " << now.size() << " bytes";
        // The temporary output stands beside out.bin under a longer name, so the test's folder is
        // searched as well.
        EXPECT_EQ(namesStartingWith("out.bin."), std::vector<std::string>{}) << context;
        EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{}) << context;
    }
    EXPECT_GT(interrupted, 0) << "every read finished before its signal";
}

TEST_F(Interrupt, SignalWhileTheTemporaryOutputIsWrittenRemovesIt)
{
    writeFile(path("large.txt"), newContents);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        writeFile(path("out.bin"), "old output\n");
        RunningTool tool = start({"read", "large.txt", "-o", "out.bin"});
        // Waits for the temporary output to appear instead of sleeping for a fixed time, so the
        // signal lands while it exists. That is why the run must end by the signal here, and
        // finishing first counts as a failure.
        ASSERT_TRUE(waitUntil([&] { return !namesStartingWith("out.bin.").empty(); }, 20s));
        tool.signal(signal);
        const ToolResult result = tool.wait();
        EXPECT_EQ(result.signal, signal) << result.status << "\n" << result.err;
        EXPECT_EQ(readFile(path("out.bin")), "old output\n");
        EXPECT_EQ(namesStartingWith("out.bin."), std::vector<std::string>{});
        EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
    }
}

// Standard input arrives slowly through a pipe; the signal lands while its copy grows.
TEST_F(Interrupt, StandardInputFedSlowlyLeavesNoCopyAndNoOutput)
{
    makeArchive();
    const std::string archive = readFile(path("large.zip"));
    const std::vector<std::string> commands[] = {{"extract", "-", "-C", "dest"},
                                                 {"read", "-", "-o", "out.bin"}};
    for (const auto& command : commands) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            const std::string context = command[0] + " " + signalName(signal);
            // Starts with no input; the loop below feeds the archive piece by piece.
            RunningTool tool = start(command, Input{"", true});
            std::size_t fed = 0;
            // The condition also does the feeding: each failed check sends up to 16 KiB and pauses
            // 1 ms. It is met once the copy holds 256 KiB, which takes at least 16 pieces.
            const bool copying = waitUntil(
                [&] {
                    const auto copy = standardInputCopy();
                    if (!copy.empty() && std::filesystem::file_size(copy) >= (256u << 10))
                        return true;
                    // fed moves on only after a successful feed, so a refused piece is offered
                    // again on the next round.
                    if (fed < archive.size() && tool.feed(archive.substr(fed, 16384)))
                        fed += 16384;
                    std::this_thread::sleep_for(1ms);
                    return false;
                },
                20s);
            ASSERT_TRUE(copying) << context;
            // Some input must remain unsent; otherwise the signal might land after the copying
            // instead of during it.
            EXPECT_LT(fed, archive.size()) << context << ": all of the input was fed";
            tool.signal(signal);
            const ToolResult result = tool.wait();
            EXPECT_EQ(result.signal, signal) << context << "\n" << result.err;
            EXPECT_FALSE(std::filesystem::exists(path("out.bin"))) << context;
            // The destination may have been created already, but nothing may have been extracted
            // into it.
            EXPECT_TRUE(!std::filesystem::exists(path("dest")) || tree("dest").empty()) << context;
            EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{}) << context;
        }
    }
}

// A signal ignored by whoever started the tool (nohup) stays ignored: the work completes.
TEST_F(Interrupt, IgnoredSignalDoesNotStopTheTool)
{
    const std::string input(1u << 20, 'x');
    // An ignored signal stays ignored across fork and exec, so SIGHUP has to be ignored before
    // start(). Restoring the default afterwards changes only the test program, not the running
    // tool.
    std::signal(SIGHUP, SIG_IGN);
    RunningTool tool = start({"read", "-", "-o", "out.bin"}, Input{"", true});
    std::signal(SIGHUP, SIG_DFL);
    ASSERT_TRUE(tool.feed(input.substr(0, 4096)));
    // Once the copy exists, the tool is past its setup and at work, so the signal tests a running
    // tool rather than one still starting.
    ASSERT_TRUE(waitUntil([&] { return !standardInputCopy().empty(); }, 20s));
    tool.signal(SIGHUP);
    // Gives a wrongly handled signal time to take effect before the rest of the input is sent.
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(tool.feed(input.substr(4096)));
    const ToolResult result = tool.wait();
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0) << result.err;
    // The signal fell between the first 4096 bytes and the rest of the 1 MiB, so equality shows
    // that nothing was lost or doubled at that point.
    EXPECT_EQ(readFile(path("out.bin")), input);
    EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tool_test
