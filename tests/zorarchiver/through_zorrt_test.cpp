// Extraction through the real libzorrt: from a stream it gives the same tree as by path.
#include "watchdog.h"
#include "zip_fixture.h"

#include <zorrt.h>
#include <zorrtcrypto.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace zortest;

// Extracts through zorrt's own functions and checks that the result and the messages arrive as
// they do from zorarchiver. The first two tests compare the ways of naming an archive and follow
// one refusal to an installed error handler. The ManyThreads fixture then builds one archive with
// a refused entry, and runThreads extracts it from many threads while two other calls fail on
// purpose. Its tests install the handlers before runThreads and look at the collected text and
// counters after it has joined its threads.
TEST(ZorarchiverThroughZorrt, StreamAndPathGiveTheSameTree)
{
    TempFolder tmp;
    writeZip(tmp / "pack.zor", {folder("docs/"), file("docs/a.txt", "alpha\r\n"),
                                file("b.bin", pseudoRandom(100000, 3)), folder("empty/")});
    Capture capture;
    const std::string archive = (tmp / "pack.zor").string();

    ASSERT_TRUE(zorrtExtractZor(archive.c_str(), (tmp / "by-path").string().c_str()));
    // Binary mode matters on Windows, where a text stream would change line ends inside the
    // archive.
    std::ifstream stream(archive, std::ios::binary);
    ASSERT_TRUE(zorrtExtractZor(&stream, (tmp / "by-stream").string().c_str()));
    ASSERT_TRUE(zorrtExtractZor(archive.c_str()));  // beside the archive, into pack/

    const std::vector<std::string> tree = listTree(tmp / "by-path");
    // The list comes in sorted order, not in the order of the archive, and includes the folder
    // that holds nothing.
    EXPECT_EQ(tree, (std::vector<std::string>{"b.bin", "docs/", "docs/a.txt", "empty/"}));
    EXPECT_EQ(listTree(tmp / "by-stream"), tree);
    EXPECT_EQ(listTree(tmp / "pack"), tree);
    EXPECT_EQ(readAll(tmp / "by-stream/b.bin"), pseudoRandom(100000, 3));
    EXPECT_TRUE(capture.errors.empty()) << capture.allErrors();
}

TEST(ZorarchiverThroughZorrt, RefusalReachesTheHandlerInstalledThroughZorrt)
{
    TempFolder tmp;
    writeZip(tmp / "evil.zip", {file("../evil.txt", "x")});
    std::vector<std::string> errors;
    set_zorrt_error_handler([&errors](const char* text) {
        errors.emplace_back(text);
        return 0;
    });
    std::ifstream stream((tmp / "evil.zip").string(), std::ios::binary);
    EXPECT_FALSE(zorrtExtractZor(&stream, (tmp / "dest").string().c_str()));
    // The handler refers to the local errors, so it is removed before that goes out of scope.
    set_zorrt_error_handler(ZorHandler());
    // Seen from the destination "dest", "../evil.txt" would land here, directly in the temporary
    // folder.
    EXPECT_FALSE(fs::exists(tmp / "evil.txt"));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("../evil.txt"), std::string::npos) << errors.front();
}

namespace {

// Eight threads extracting at once, each archive refusing one entry: messages of zorarchiver
// (errors and output) and of zorrtcrypto and zorrt (errors) reach the handlers installed
// through zorrt from many threads, the workers' included where extraction takes several.
class ManyThreads : public ::testing::Test {
protected:
    static constexpr int kThreads = 8;
    static constexpr int kRounds = 12;

    ManyThreads()
    {
        std::vector<ZipEntry> entries{file("../refused.txt", "x")};
        for (int i = 0; i < 40; ++i)
            entries.push_back(file("f" + std::to_string(i) + ".txt", pseudoRandom(3000, i)));
        writeZip(tmp / "pack.zip", entries);
    }
    // Handlers set by a test refer to its locals, which are gone by now. The threads were joined
    // inside the test, so they make no call in between.
    ~ManyThreads() override
    {
        set_zorrt_error_handler(ZorHandler());
        set_zorrt_output_handler(ZorHandler());
    }

    // Runs kRounds extractions and failing calls on each of kThreads threads.
    void runThreads()
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([this, t] {
                for (int round = 0; round < kRounds; ++round) {
                    // Thread and round are both in the name, so no two extractions write into the
                    // same folder.
                    const std::string destination =
                        (tmp / ("out-" + std::to_string(t) + "-" + std::to_string(round))).string();
                    // The refused entry makes the call return false although the other 40 files
                    // are good. The outcomes are counted in atomics because eight threads report
                    // them at once.
                    if (!zorrtExtractZor((tmp / "pack.zip").string().c_str(), destination.c_str()))
                        ++failedExtractions;
                    if (zorrtcryptoContextFromKey(nullptr) == nullptr)
                        ++cryptoFailures;
                    if (!zorrtPrintQolFileInfo(""))
                        ++zorrtFailures;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
    }

    // Counts matches that do not overlap, so "aa" is found twice in "aaaa". The part must not be
    // empty, or the search would never move on.
    static std::size_t count(const std::string& text, const std::string& part)
    {
        std::size_t found = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + part.size()))
            ++found;
        return found;
    }

    TempFolder tmp;
    // A deadlock would leave runThreads waiting in join for good, hence a time limit for the
    // fixture.
    const testing_support::Watchdog watchdog{std::chrono::seconds(120)};
    std::atomic<int> failedExtractions{0};
    std::atomic<int> cryptoFailures{0};
    std::atomic<int> zorrtFailures{0};
};

}  // namespace

TEST_F(ManyThreads, OneHandlerCallAtATimeForAllThreeLibraries)
{
    // No lock of their own: one string for both handlers, and a check that no call overlaps.
    std::string all;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    const auto collect = [&](const char* text) {
        // fetch_add returns the value before the addition, so anything but 0 means that another
        // call is still inside the handler.
        if (running.fetch_add(1) != 0)
            ++overlaps;
        all += text;
        running.fetch_sub(1);
        return 0;
    };
    set_zorrt_error_handler(collect);
    set_zorrt_output_handler(collect);
    runThreads();

    // 8 threads times 12 rounds make 96 extractions, and each message counted below is due once in
    // each round. Lines that were lost, doubled or mixed into each other would change the counts.
    constexpr std::size_t calls = kThreads * kRounds;
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(failedExtractions, static_cast<int>(calls));  // each refused one entry
    EXPECT_EQ(count(all, "'../refused.txt' refused"), calls);
    // f39.txt is the last file of the archive, so its line shows that an extraction went on to the
    // end after the refusal.
    EXPECT_EQ(count(all, "f39.txt"), calls);
    EXPECT_EQ(count(all, "zorrtcrypto: cannot make a context: no key was given\n"), calls);
    EXPECT_EQ(count(all, "Bad input filename: ''\n"), calls);
}

TEST_F(ManyThreads, HandlerThatChangesTheHandlersFromInsideDoesNotDeadlock)
{
    std::atomic<int> calls{0};
    // Declared before it is assigned, so that the lambda can refer to the variable that holds it
    // and install itself again.
    ZorHandler self;
    // Each call installs both handlers again, and prints one message more now and then.
    self = [&](const char* text) {
        const int call = ++calls;
        set_zorrt_error_handler(self);
        set_zorrt_output_handler(self);
        // The extra message comes back to this same handler. Leaving out texts with "Bad input"
        // keeps such a message from setting off another one when its own number is a multiple of
        // 50.
        if (call % 50 == 0 && std::string(text).find("Bad input") == std::string::npos)
            zorrtPrintQolFileInfo("");
        return 0;
    };
    set_zorrt_error_handler(self);
    set_zorrt_output_handler(self);
    runThreads();
    // self and calls end with this function, before the fixture's destructor runs, so the handlers
    // are removed here.
    set_zorrt_error_handler(ZorHandler());
    set_zorrt_output_handler(ZorHandler());
    EXPECT_EQ(failedExtractions, kThreads * kRounds);
    // Each round brings at least three error messages, one per library, which makes 288; the
    // output lines of the extractions take the count above that.
    EXPECT_GT(calls, kThreads * kRounds * 3);
}
