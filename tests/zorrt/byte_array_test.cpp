/*
 * Checks who owns the bytes of a ZorByteArray after allocating, copying and sharing, and when its
 * virtual reset runs. CountingArray counts the resets, and its fill sets the count back to zero,
 * so a count read later belongs to the call under test alone.
 */
#include "counting_array.h"

#include <gtest/gtest.h>

namespace {

void expectEmpty(const ZorByteArray& array)
{
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(array.size, 0u);
    EXPECT_EQ(array.reserved, 0u);
    EXPECT_TRUE(array.owns);
}

}  // namespace

TEST(ByteArray, StartsEmptyAndAllocatesOwnedStorage)
{
    CountingArray array;
    expectEmpty(array);

    unsigned char* const bytes = array.allocate(10);
    EXPECT_EQ(array.getData(), bytes);
    EXPECT_EQ(array.getSize(), 10u);
    EXPECT_TRUE(array.owns);
    // Even a fresh array is reset once by allocate, through the override that counts.
    EXPECT_EQ(array.resets, 1);
}

TEST(ByteArray, AllocatingNothingLeavesTheArrayEmpty)
{
    CountingArray array;
    array.fill("abc");
    EXPECT_EQ(array.allocate(0), nullptr);
    expectEmpty(array);
}

TEST(ByteArray, CopyMakesAnOwnedCopyThroughTheTargetsReset)
{
    CountingArray source;
    source.fill("hello");
    CountingArray target;
    target.fill("old");

    target.copy(source);
    EXPECT_EQ(target.bytes(), "hello");
    EXPECT_NE(target.data, source.data);
    EXPECT_TRUE(target.owns);
    EXPECT_EQ(target.resets, 1);
}

// Unlike share, which empties its target when the source is empty, copy leaves the target as it
// was, without even a reset.
TEST(ByteArray, CopyFromAnEmptyArrayKeepsTheTarget)
{
    ZorByteArray empty;
    unsigned char byte = 1;
    ZorByteArray sizeless;  // data set, size 0: counts as empty
    sizeless.data = &byte;
    sizeless.owns = false;

    for (const ZorByteArray* other : {&empty, &sizeless}) {
        CountingArray target;
        target.fill("kept");
        target.copy(*other);
        EXPECT_EQ(target.bytes(), "kept");
        EXPECT_EQ(target.resets, 0);
    }
    // The pointer is to a local byte, not to heap storage, so it is taken out before the array is
    // destroyed.
    sizeless.data = nullptr;
}

TEST(ByteArray, ShareBorrowsAndNeverReleasesTheLendersStorage)
{
    CountingArray lender;
    lender.fill("lent");
    {
        CountingArray borrower;
        borrower.share(lender);
        EXPECT_EQ(borrower.data, lender.data);
        EXPECT_EQ(borrower.size, 4u);
        EXPECT_FALSE(borrower.owns);

        borrower.reset();
        expectEmpty(borrower);
        // Borrows again after the reset, so that the destructor meets an array that still points
        // at the lender's bytes.
        borrower.share(lender);
    }  // destroying the borrower must leave the lender intact (ASan checks)
    EXPECT_EQ(lender.bytes(), "lent");
}

TEST(ByteArray, ShareFromAnEmptyArrayEmptiesTheTarget)
{
    ZorByteArray empty;
    CountingArray target;
    target.fill("gone");
    target.share(empty);
    expectEmpty(target);
    EXPECT_EQ(target.resets, 1);
}
