/*
 * Checks which entries a cleanup registry still hands over for removal after some were added, put
 * away, or already taken. The string tests read the outcome through one helper that empties the
 * registry; the last test repeats the idea with a recursive mutex.
 */
#include "cleanup_registry.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using Registry = zorcommon::CleanupRegistry<std::string>;

std::vector<std::string> removeEverything(Registry& registry)
{
    std::vector<std::string> removed;
    const auto lock = registry.lock();
    registry.removeAll(lock, [&](const std::string& entry) { removed.push_back(entry); });
    return removed;
}

TEST(CleanupRegistry, RemovingEverythingFindsWhatWasMadeAndNotPutAway)
{
    Registry registry;
    registry.add("added");
    EXPECT_EQ(registry.addMade([]() -> std::optional<std::string> { return "made"; }), "made");
    // A maker that returns nothing must leave no entry behind.
    EXPECT_FALSE(registry.addMade([]() -> std::optional<std::string> { return std::nullopt; }));
    registry.add("placed");
    registry.add("kept");
    EXPECT_TRUE(registry.remove("placed", [] { return true; }));
    // A rename that failed leaves its file for the removal.
    EXPECT_FALSE(registry.remove("kept", [] { return false; }));

    // The expected order is sorted, not that of adding, where "made" came before "kept".
    EXPECT_EQ(removeEverything(registry), (std::vector<std::string>{"added", "kept", "made"}));
    EXPECT_TRUE(removeEverything(registry).empty());
}

TEST(CleanupRegistry, WhatRemovingEverythingTookIsNotDisposedOfAgain)
{
    Registry registry;
    registry.add("part");
    removeEverything(registry);
    // The name may be someone else's by now.
    bool disposed = false;
    EXPECT_FALSE(registry.remove("part", [&] { return disposed = true; }));
    EXPECT_FALSE(disposed);
}

TEST(CleanupRegistry, ARecursiveLockLetsItsHolderMakeAndPutAway)
{
    zorcommon::CleanupRegistry<int, std::recursive_mutex> registry;
    {
        // add and remove run on the thread that already holds this lock, which a plain std::mutex
        // could not lock again.
        const auto held = registry.lock();
        registry.add(1);
        registry.add(2);
        EXPECT_TRUE(registry.remove(1, [] { return true; }));
    }
    std::set<int> removed;
    const auto lock = registry.lock();
    registry.removeAll(lock, [&](int entry) { removed.insert(entry); });
    EXPECT_EQ(removed, std::set<int>{2});
}

}  // namespace
