// The real libzorrt called from several threads, and from inside its own handlers.
#include "temporary_folder.h"
#include "watchdog.h"

#include <libvq.h>
#include <zorrt.h>
#include <zorrtcrypto.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using testing_support::TemporaryFolder;
using testing_support::Watchdog;

namespace {

// Checks that libzorrt's message handlers stand up to several threads and to calls made from
// inside a handler. Each test installs a handler that records into the test's own locals, then
// provokes failures whose texts are known: reading a missing file, or asking for the info of an
// empty name. The fixture supplies the folder, a context without a key and a time limit, and
// replaces the handlers afterwards. Results are compared with exact texts or counts, so a lost,
// doubled or torn message shows.
struct ContextDestroyer {
    void operator()(ZorContext* context) const { zorrtcryptoDestroyContext(context); }
};

std::string openFailed(const std::string& path) { return "Failed to open file '" + path + "'.\n"; }

class Threads : public ::testing::Test {
protected:
    // The expected texts are English, so the language is fixed before anything is printed.
    void SetUp() override { vqSetLanguage("en"); }
    // The handlers of a test capture its locals: none may outlive it.
    void TearDown() override
    {
        // These replacements capture nothing, so they stay valid for whatever prints after the
        // test. Both channels are reset because some tests install an output handler too.
        set_zorrt_error_handler([](const char*) { return 0; });
        set_zorrt_output_handler([](const char*) { return 0; });
    }

    // Every path the tests pass is missing, so a call is expected to return false and send one
    // "Failed to open file" message.
    bool read(const std::string& path)
    {
        ZorByteArray array;
        return zorrtReadQolFile(path.c_str(), *context, array, 0);
    }

    TemporaryFolder folder;
    const std::unique_ptr<ZorContext, ContextDestroyer> context{zorrtcryptoContextWithoutKey()};
    // A deadlock would leave a join waiting for good. Declared last, this is destroyed before the
    // context and the folder.
    const Watchdog watchdog{std::chrono::seconds(60)};
};

}  // namespace

TEST_F(Threads, EveryMessageArrivesWholeExactlyOnceWhileHandlersChange)
{
    constexpr int threadCount = 8;
    constexpr int callsPerThread = 300;
    // No lock of their own: the library runs one handler call at a time, which is tested too.
    std::map<std::string, int> first;
    // Which map counts a message depends on the handler installed at that moment, so just the sum
    // of both can be predicted.
    std::map<std::string, int> second;
    const ZorHandler toFirst = [&first](const char* text) { return ++first[text], 0; };
    const ZorHandler toSecond = [&second](const char* text) { return ++second[text], 0; };
    set_zorrt_error_handler(toFirst);

    std::atomic<bool> printing{true};
    // Installs on both channels race with the messages until the workers are done.
    std::thread swapper([&] {
        while (printing) {
            set_zorrt_error_handler(toSecond);
            set_zorrt_output_handler(toFirst);
            set_zorrt_error_handler(toFirst);
        }
    });
    std::vector<std::thread> workers;
    std::atomic<int> failedCalls{0};
    for (int t = 0; t < threadCount; ++t) {
        // t is copied because the loop goes on changing it; what is captured by reference outlives
        // the joins below.
        workers.emplace_back([&, t] {
            const std::string path = folder.path("missing-" + std::to_string(t));
            for (int call = 0; call < callsPerThread; ++call) {
                // Half the threads print through the other operation and its message.
                const bool failed = t % 2 == 0 ? !read(path) : !zorrtPrintQolFileInfo("");
                if (failed)
                    ++failedCalls;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // Cleared after the workers are joined, so handlers keep changing up to the last message. Once
    // the swapper is joined too, the maps can be read without a lock.
    printing = false;
    swapper.join();

    // Threads 0, 2, 4 and 6 each fail 300 times on a path of their own. The four odd threads share
    // one text, which makes 300 * 8 / 2 = 1200.
    std::map<std::string, int> expected;
    for (int t = 0; t < threadCount; t += 2)
        expected[openFailed(folder.path("missing-" + std::to_string(t)))] = callsPerThread;
    expected["Bad input filename: ''\n"] = callsPerThread * threadCount / 2;
    std::map<std::string, int> received = first;
    for (const auto& entry : second)
        received[entry.first] += entry.second;
    // Comparing whole maps also catches an unexpected key, such as a text mixed from two messages.
    EXPECT_EQ(received, expected);
    EXPECT_EQ(failedCalls, threadCount * callsPerThread);
}

TEST_F(Threads, HandlerMayPrintThroughAnotherCallFromInside)
{
    std::vector<std::string> texts;
    int nestedFailures = 0;
    set_zorrt_error_handler([&](const char* text) {
        // Stored before the nested read, so the size gives the depth: after "outer" it is 1 and
        // nested-1 is read, and after nested-3 it is 4 and the chain stops.
        texts.emplace_back(text);
        // Each delivery prints the next message, three levels deep.
        if (texts.size() < 4 && !read(folder.path("nested-" + std::to_string(texts.size()))))
            ++nestedFailures;
        return 0;
    });
    EXPECT_FALSE(read(folder.path("outer")));
    // The fifth text: the size is past the limit by now, so nothing is nested.
    EXPECT_FALSE(zorrtPrintQolFileInfo(""));

    const std::vector<std::string> expected{
        openFailed(folder.path("outer")),    openFailed(folder.path("nested-1")),
        openFailed(folder.path("nested-2")), openFailed(folder.path("nested-3")),
        "Bad input filename: ''\n",
    };
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(nestedFailures, 3);
}

TEST_F(Threads, HandlerMayInstallAnotherFromInside)
{
    std::vector<std::string> log;
    // The name lives in the handler itself, which is replaced while it runs.
    const std::string firstName(40, 'a');
    const ZorHandler second = [&log](const char* text) {
        log.push_back(std::string("second: ") + text);
        return 0;
    };
    set_zorrt_error_handler([&log, second, firstName](const char* text) {
        set_zorrt_error_handler(second);
        set_zorrt_output_handler(second);
        // Reads the captured name after the install, so the library must keep a replaced handler
        // alive until it returns. Forty characters exceed the buffer inside common std::string
        // implementations, so the name lives on the heap.
        log.push_back(firstName + ": " + text);
        return 0;
    });
    EXPECT_FALSE(zorrtPrintQolFileInfo(""));
    EXPECT_FALSE(read(folder.path("missing")));

    const std::vector<std::string> expected{
        firstName + ": Bad input filename: ''\n",
        "second: " + openFailed(folder.path("missing")),
    };
    EXPECT_EQ(log, expected);
}

TEST_F(Threads, HandlerPrintingFromInsideOnSeveralThreadsDoesNotDeadlock)
{
    constexpr int threadCount = 4;
    constexpr int callsPerThread = 100;
    // A plain int is enough because the library runs one handler call at a time, nested calls
    // staying on the delivering thread.
    int delivered = 0;
    set_zorrt_error_handler([&](const char* text) {
        ++delivered;
        // The outer message of each call prints one more from inside its delivery.
        if (std::strncmp(text, "Failed to open", 14) == 0)
            zorrtPrintQolFileInfo("");
        return 0;
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < threadCount; ++t) {
        workers.emplace_back([&, t] {
            for (int call = 0; call < callsPerThread; ++call)
                read(folder.path("outer-" + std::to_string(t)));
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // 4 threads * 100 calls give 400 outer messages, and each adds one nested "Bad input" text
    // that nests no further: 800.
    EXPECT_EQ(delivered, 2 * threadCount * callsPerThread);
}
