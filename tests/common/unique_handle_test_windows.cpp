/*
 * Tests the owning handle type twice: with a closer that only keeps a record, and with real event
 * handles. The first group uses made-up values, so the order and number of closes can be compared
 * as a list. The fixture empties that record before a test, because it lives in statics shared by
 * the whole process. The last test asks Windows itself whether a handle is still open.
 */
#include <unique_handle_windows.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Records what it is asked to close instead of closing it, so that fake handle values can show
// which owner closed what, and how often.
struct RecordingCloser {
    static std::vector<HANDLE>& closed()
    {
        static std::vector<HANDLE> handles;
        return handles;
    }
    // What close() will report. It is returned by reference so that a test can switch it to a
    // failure.
    static bool& answer()
    {
        static bool value = true;
        return value;
    }
    static bool close(HANDLE handle) noexcept
    {
        closed().push_back(handle);
        return answer();
    }
};

using RecordedHandle = zorcommon::BasicUniqueHandle<RecordingCloser>;

HANDLE fake(std::uintptr_t value) { return reinterpret_cast<HANDLE>(value); }

class UniqueHandleTest : public ::testing::Test {
protected:
    // Both statics outlive a test, so without this the closes or the failing answer of one test
    // would leak into the next.
    void SetUp() override
    {
        RecordingCloser::closed().clear();
        RecordingCloser::answer() = true;
    }
    static const std::vector<HANDLE>& closed() { return RecordingCloser::closed(); }
};

TEST_F(UniqueHandleTest, NullAndInvalidHandleValueAreNoHandleAndNeverClosed)
{
    // Both values have to count as "no handle", through construction, reset, close and move alike.
    for (const HANDLE none : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
        {
            RecordedHandle handle(none);
            EXPECT_FALSE(handle.valid());
            EXPECT_FALSE(static_cast<bool>(handle));
            handle.reset(none);
            EXPECT_TRUE(handle.close()) << "nothing held is nothing that failed to close";
            RecordedHandle moved(std::move(handle));
            EXPECT_FALSE(moved.valid());
        }
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(closed().empty()) << "closed " << closed().front();
    }
}

TEST_F(UniqueHandleTest, MovesHandTheHandleOnAndItIsClosedOnce)
{
    {
        RecordedHandle first(fake(0x10));
        RecordedHandle second(std::move(first));
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.get(), fake(0x10));
        RecordedHandle third;
        third = std::move(second);
        EXPECT_EQ(third.get(), fake(0x10));
        EXPECT_TRUE(closed().empty());
    }
    EXPECT_EQ(closed(), std::vector<HANDLE>{fake(0x10)});
}

TEST_F(UniqueHandleTest, AssigningOverAHeldHandleClosesTheOldOne)
{
    RecordedHandle target(fake(0x10));
    RecordedHandle source(fake(0x20));
    target = std::move(source);
    EXPECT_EQ(closed(), std::vector<HANDLE>{fake(0x10)});
    EXPECT_EQ(target.get(), fake(0x20));
    // Through this reference the assignment below becomes a self-move. It must neither close 0x20
    // nor lose it, so the record stays at one entry.
    RecordedHandle& same = target;
    target = std::move(same);
    EXPECT_EQ(target.get(), fake(0x20)) << "a move onto itself keeps the handle";
    EXPECT_EQ(closed().size(), 1u);
}

TEST_F(UniqueHandleTest, ResetReceiveAndReleaseCloseOnlyWhatWasHeld)
{
    {
        RecordedHandle handle(fake(0x10));
        handle.reset(fake(0x20));
        EXPECT_EQ(closed(), std::vector<HANDLE>{fake(0x10)});
        *handle.receive() = fake(0x30);
        // By the time the new value was stored, receive() had already closed 0x20.
        EXPECT_EQ(closed(), (std::vector<HANDLE>{fake(0x10), fake(0x20)}));
        EXPECT_EQ(handle.get(), fake(0x30));
        EXPECT_EQ(handle.release(), fake(0x30));
        EXPECT_FALSE(handle.valid());
    }
    EXPECT_EQ(closed(), (std::vector<HANDLE>{fake(0x10), fake(0x20)}))
        << "a released handle is the caller's";
}

TEST_F(UniqueHandleTest, CloseReportsAFailureAndGivesTheHandleUpAllTheSame)
{
    // The close is recorded but reported as failed. The owner must still forget the handle, or its
    // destructor would add a second entry.
    RecordingCloser::answer() = false;
    {
        RecordedHandle handle(fake(0x10));
        EXPECT_FALSE(handle.close());
        EXPECT_FALSE(handle.valid());
    }
    EXPECT_EQ(closed(), std::vector<HANDLE>{fake(0x10)}) << "closed again after a failed close";
}

bool isOpen(HANDLE handle)
{
    DWORD flags = 0;
    return ::GetHandleInformation(handle, &flags) != 0;
}

TEST(UniqueHandle, ClosesAKernelHandleWhenItEnds)
{
    HANDLE raw = nullptr;
    {
        const zorcommon::UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(event.valid());
        // Kept as a plain value, since the owner is gone when the handle is checked below.
        raw = event.get();
        ASSERT_TRUE(isOpen(raw));
    }
    EXPECT_FALSE(isOpen(raw));

    zorcommon::UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event.valid());
    raw = event.get();
    EXPECT_TRUE(event.close());
    EXPECT_FALSE(event.valid());
    EXPECT_FALSE(isOpen(raw));
}

}  // namespace
