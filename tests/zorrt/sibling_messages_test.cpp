// A sibling library's texts, from its own threads, reach the handler installed through zorrt one
// at a time and as that one object, also while the handler waits for those threads from inside.
#include "diagnostics/channels.h"
#include "diagnostics/message_printer.h"
#include "fakes/fake_archiver.h"
#include "support.h"
#include "watchdog.h"

#include <zorrt.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using testing_support::inChildProcess;
using testing_support::Watchdog;

namespace {

// Counts the calls that began while another call was running.
class OverlapCheck {
public:
    class Call {
    public:
        explicit Call(OverlapCheck& check) : check(check)
        {
            if (check.running.fetch_add(1) != 0)
                ++check.overlapping;
        }
        ~Call() { check.running.fetch_sub(1); }

    private:
        OverlapCheck& check;
    };

    int overlaps() const { return overlapping; }

private:
    std::atomic<int> running{0};
    std::atomic<int> overlapping{0};
};

void printBadName(const char* name)
{
    zorrt::messagePrinter.printMessage(zorrt::errorStream(), ZORRT_BAD_INPUT_FILENAME, name);
}

void letArchiverPrintOnThreads(int threads, int texts)
{
    fakes::resetArchiver();
    fakes::archiverBehaviour().printingThreads = threads;
    fakes::archiverBehaviour().textsPerThread = texts;
}

// "worker T text M\n" for every worker, each worker's texts in their order.
std::string checkWorkerTexts(const std::vector<std::string>& texts, int threads, int perThread)
{
    std::map<int, int> next;
    for (const std::string& text : texts) {
        int worker = -1;
        int index = -1;
        if (std::sscanf(text.c_str(), "worker %d text %d\n", &worker, &index) != 2 ||
            index != next[worker]++)
            return "out of order or damaged: " + text;
    }
    for (int t = 0; t < threads; ++t)
        if (next[t] != perThread)
            return "worker " + std::to_string(t) + " gave " + std::to_string(next[t]);
    return "ok";
}

}  // namespace

TEST(SiblingMessages, ReachTheOneHandlerOneCallAtATime)
{
    const std::string seen = inChildProcess([] {
        const Watchdog watchdog(std::chrono::seconds(60));
        letArchiverPrintOnThreads(8, 300);
        OverlapCheck check;
        std::vector<std::string> texts;  // no lock of its own: one call runs at a time
        set_zorrt_error_handler([&](const char* text) {
            const OverlapCheck::Call call(check);
            texts.emplace_back(text);
            std::this_thread::yield();
            return 0;
        });
        const bool extracted = zorrtExtractZor("archive.zor", "dest");
        return std::string(extracted ? "extracted " : "failed ") + checkWorkerTexts(texts, 8, 300) +
               " overlaps " + std::to_string(check.overlaps());
    });
    EXPECT_EQ(seen, "extracted ok overlaps 0");
}

TEST(SiblingMessages, HandlerThatWaitsForTheSiblingsThreadsGetsTheirTextsAfterItself)
{
    const std::string seen = inChildProcess([] {
        const Watchdog watchdog(std::chrono::seconds(60));
        letArchiverPrintOnThreads(4, 50);
        std::vector<std::string> texts;
        bool extracted = false;
        set_zorrt_error_handler([&](const char* text) {
            texts.emplace_back(text);
            // The extraction's threads print while this thread holds the lock and waits.
            if (texts.size() == 1)
                extracted = zorrtExtractZor("archive.zor", "dest");
            return 0;
        });
        printBadName("outer");
        const std::vector<std::string> later(texts.begin() + 1, texts.end());
        return texts.front() + (extracted ? "extracted " : "failed ") +
               checkWorkerTexts(later, 4, 50);
    });
    EXPECT_EQ(seen, "Bad input filename: 'outer'\nextracted ok");
}

TEST(SiblingMessages, HandlerMayReplaceItselfWhileTheSiblingsThreadsPrint)
{
    const std::string seen = inChildProcess([] {
        const Watchdog watchdog(std::chrono::seconds(60));
        letArchiverPrintOnThreads(8, 100);
        auto count = std::make_shared<int>(0);
        // Each call installs a fresh copy of itself, through zorrt, from inside.
        struct Reinstalling {
            std::shared_ptr<int> count;
            std::string padding = std::string(64, 'p');  // lives in the object being replaced
            int operator()(const char*)
            {
                ++*count;
                set_zorrt_error_handler(*this);
                return padding.size() == 64 ? 0 : -1;
            }
        };
        set_zorrt_error_handler(Reinstalling{count});
        const bool extracted = zorrtExtractZor("archive.zor", "dest");
        set_zorrt_error_handler(ZorHandler());
        return std::string(extracted ? "extracted " : "failed ") + std::to_string(*count);
    });
    EXPECT_EQ(seen, "extracted 800");
}
