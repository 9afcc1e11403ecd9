// The handler slot both siblings use: what a delivery does, and the policy for a failed copy.
#include <handler_slot.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using zorcommon::HandlerSlot;

// A handler whose copies throw once armed, as a copy that runs out of memory would.
struct CopyThrowsWhenArmed {
    std::shared_ptr<bool> armed = std::make_shared<bool>(false);
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    CopyThrowsWhenArmed() = default;
    CopyThrowsWhenArmed(const CopyThrowsWhenArmed& other) : armed(other.armed), calls(other.calls)
    {
        if (*armed)
            throw std::bad_alloc();
    }
    int operator()(const char*) const { return ++*calls; }
};

TEST(HandlerSlot, DeliversToTheInstalledHandlerAndSurvivesBadOnes)
{
    HandlerSlot slot;
    slot.deliver("nobody listens");  // an empty slot drops the text

    std::vector<std::string> seen;
    slot.install([&seen](const char* text) {
        seen.push_back(text);
        return 0;
    });
    slot.deliver("one");
    slot.install([](const char*) -> int { throw std::runtime_error("boom"); });
    EXPECT_NO_THROW(slot.deliver("lost"));
    slot.install([&seen](const char* text) {
        seen.push_back(text);
        return -1;
    });
    slot.deliver("refused, still seen");
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "refused, still seen"}));
}

TEST(HandlerSlot, AHandlerThatCannotBeCopiedLeavesTheSlotEmpty)
{
    HandlerSlot slot;
    int oldCalls = 0;
    slot.install([&oldCalls](const char*) { return ++oldCalls; });

    CopyThrowsWhenArmed bad;
    const HandlerSlot::Handler handler(bad);
    *bad.armed = true;
    EXPECT_NO_THROW(slot.install(handler));
    slot.deliver("dropped");
    EXPECT_EQ(oldCalls, 0);  // never sent to the handler the caller replaced
    EXPECT_EQ(*bad.calls, 0);
}

TEST(HandlerSlot, AHandlerMayReplaceItselfWhileOthersDeliver)
{
    HandlerSlot slot;
    std::atomic<int> calls(0);
    HandlerSlot::Handler counting = [&calls](const char*) { return ++calls; };
    slot.install([&slot, &calls, counting](const char*) {
        ++calls;
        slot.install(counting);  // the running copy stays alive until it returns
        return 0;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&slot] {
            for (int i = 0; i < 1000; ++i)
                slot.deliver("x");
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(calls.load(), 4000);
}

}  // namespace
