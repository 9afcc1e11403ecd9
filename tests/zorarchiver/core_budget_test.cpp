// The cores that writer threads and parallel decoders share: what is held is not given again,
// and what is given back can be taken anew.
#include "core_budget.h"

#include "environment.h"

#include <gtest/gtest.h>

#include <string>

namespace zorarchiver {
namespace {

class CoreBudgetTest : public ::testing::Test {
protected:
    void TearDown() override { testing_support::setEnvironment("ZORARCHIVER_THREADS", nullptr); }
};

TEST_F(CoreBudgetTest, ADecoderGetsWhatTheWritersLeave)
{
    struct Case {
        unsigned budget;
        unsigned writers;  // threads beside the calling one that hold their cores
        unsigned wanted;
        unsigned granted;
    };
    const Case cases[] = {
        {1, 0, 8, 0},    // one thread means one thread, decoder included
        {2, 1, 8, 0},    //
        {4, 0, 8, 3},    // the calling thread keeps its own core
        {4, 1, 2, 2},    //
        {8, 3, 8, 4},    //
        {16, 14, 8, 1},  // many writers leave little
        {16, 15, 8, 0},  //
        {4, 9, 8, 0},    // more writers than the budget
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.budget) + " cores, " + std::to_string(c.writers) +
                     " writers");
        testing_support::setEnvironment("ZORARCHIVER_THREADS", std::to_string(c.budget).c_str());
        EXPECT_EQ(coreBudget(), c.budget);
        const CoreLease writers = CoreLease::hold(c.writers);
        const CoreLease decoder = CoreLease::take(c.wanted);
        EXPECT_EQ(decoder.count(), c.granted);
        EXPECT_EQ(CoreLease::take(c.wanted).count(), 0u);  // nothing is left for a second one
    }
}

TEST_F(CoreBudgetTest, CoresGivenBackAreTakenAgain)
{
    testing_support::setEnvironment("ZORARCHIVER_THREADS", "6");
    CoreLease first = CoreLease::take(3);
    EXPECT_EQ(first.count(), 3u);
    {
        const CoreLease second = CoreLease::take(8);
        EXPECT_EQ(second.count(), 2u);
    }
    CoreLease moved = std::move(first);
    EXPECT_EQ(moved.count(), 3u);
    EXPECT_EQ(CoreLease::take(8).count(), 2u);
    moved = CoreLease();
    EXPECT_EQ(CoreLease::take(8).count(), 5u);
}

}  // namespace
}  // namespace zorarchiver
