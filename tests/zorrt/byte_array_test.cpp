/*
 * Checks who owns a ZorByteArray's storage as it is allocated, copied, shared and emptied.
 * CountingArray overrides the virtual reset, so its counter shows whether an operation released
 * the old contents through the caller's override. Its fill zeroes that counter last, so a later
 * count covers just the operation under test. expectEmpty defines the one empty state that the
 * tests compare against.
 */
#include "counting_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace {

void expectEmpty(const ZorByteArray& array)
{
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(array.size, 0u);
    EXPECT_EQ(array.reserved, 0u);
    // An empty array counts as owning, even after a reset that ended a borrow.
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
    // One reset is expected even though the array held nothing before.
    EXPECT_EQ(array.resets, 1);
}

TEST(ByteArray, AllocatingNothingLeavesTheArrayEmpty)
{
    CountingArray array;
    array.fill("abc");
    EXPECT_EQ(array.allocate(0), nullptr);
    expectEmpty(array);
}

TEST(ByteArray, StorageSizeRefusesWhatTheLimitCannotAddress)
{
    // The limit of a 32-bit size_t, where a size over 4 GiB would otherwise be truncated.
    const std::uint64_t limit = UINT32_MAX;
    // The limit itself must fit: 4294967295 passes, while 4294967296 and 1 << 33 would both become
    // 0 if cut to 32 bits.
    const struct {
        std::uint64_t n;
        bool fits;
    } cases[] = {
        {0, true},
        {1, true},
        {limit, true},
        {limit + 1, false},
        {std::uint64_t{1} << 33, false},
        {UINT64_MAX, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        if (c.fits)
            EXPECT_EQ(ZorByteArray::storageSize(c.n, limit), c.n);
        else
            EXPECT_THROW(ZorByteArray::storageSize(c.n, limit), std::bad_alloc);
    }
}

// Only a build whose size_t is narrower than 64 bits has such sizes; there, truncated, the size
// would make a tiny buffer that the reader then overruns.
TEST(ByteArray, AnUnaddressableSizeIsAFailedAllocationThatLeavesTheArrayEmpty)
{
    // With a 64-bit size_t, SIZE_MAX + 1 would wrap to 0 and request an empty array instead of an
    // impossible one.
    if constexpr (SIZE_MAX < UINT64_MAX) {
        for (const std::uint64_t n : {std::uint64_t{SIZE_MAX} + 1, UINT64_MAX}) {
            SCOPED_TRACE(n);
            CountingArray array;
            array.fill("abc");
            EXPECT_THROW(array.allocate(n), std::bad_alloc);
            expectEmpty(array);
        }
    } else {
        GTEST_SKIP() << "size_t holds every 64-bit size";
    }
}

TEST(ByteArray, CopyMakesAnOwnedCopyThroughTheTargetsReset)
{
    CountingArray source;
    source.fill("hello");
    CountingArray target;
    target.fill("old");

    target.copy(source);
    EXPECT_EQ(target.bytes(), "hello");
    // Equal bytes alone would also hold for a borrowed pointer; the differing address shows a real
    // copy.
    EXPECT_NE(target.data, source.data);
    EXPECT_TRUE(target.owns);
    EXPECT_EQ(target.resets, 1);
}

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
    // Drops the pointer to the local byte before the array's destructor runs.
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
        // Borrows again because the reset ended the first loan, so the destructor meets a borrowed
        // pointer.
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
    // Unlike copy, share resets the target even when the source is empty.
    EXPECT_EQ(target.resets, 1);
}
