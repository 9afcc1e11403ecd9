/*
 * Checks with real descriptors, opened on /dev/null, that zorcommon::UniqueDescriptor closes what
 * it holds once, passes it on when moved, and lets go of it on release.
 */
#include <unique_descriptor_posix.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace {

// Asks the kernel instead of the owner: F_GETFD fails on a number that is not open.
bool isOpen(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1; }

int openNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueDescriptor, ClosesWhatItHoldsOnceWhereverItWasMoved)
{
    const int raw = openNull();
    ASSERT_GE(raw, 0);
    {
        zorcommon::UniqueDescriptor first(raw);
        zorcommon::UniqueDescriptor second(std::move(first));
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.get(), raw);
        zorcommon::UniqueDescriptor third;
        third = std::move(second);
        // Still open here because third holds it; the end of the block closes it.
        EXPECT_TRUE(isOpen(raw));
    }
    EXPECT_FALSE(isOpen(raw));
}

TEST(UniqueDescriptor, ReleaseGivesUpAndCloseReportsAndNoneIsNeverClosed)
{
    const int raw = openNull();
    ASSERT_GE(raw, 0);
    {
        zorcommon::UniqueDescriptor released(raw);
        EXPECT_EQ(released.release(), raw);
    }
    // The released descriptor outlived its first owner, so a second can take it over.
    ASSERT_TRUE(isOpen(raw));
    zorcommon::UniqueDescriptor owner(raw);
    EXPECT_TRUE(owner.close());
    EXPECT_FALSE(owner.valid());
    EXPECT_FALSE(isOpen(raw));
    EXPECT_TRUE(zorcommon::UniqueDescriptor(-1).close());
}

}  // namespace
