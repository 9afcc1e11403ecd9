// Large outputs ask for huge pages before they are filled, and still hold the right bytes.
#include "support.h"
#include "test_platform.h"

#include <gtest/gtest.h>

using namespace zorrtcrypto_test;

namespace {

TEST(LargeBuffer, EncodedAndDecodedOutputsAskForHugePages)
{
    if (!hugePagesOnRequest())
        GTEST_SKIP() << "no transparent huge pages on request on this system";
    CapturedMessages messages;
    ContextPtr context = contextFor(testKey(3));
    ASSERT_TRUE(context);
    const Bytes clear = clearText(12 * 1024 * 1024 + 5);

    ZorByteArray encoded;
    ASSERT_TRUE(zorrtcryptoEncode(*context, clear.data(), clear.size(), encoded));
    // The middle of the buffer lies in its 2 MiB-aligned interior whatever its start.
    EXPECT_TRUE(advisedForHugePages(encoded.getData() + encoded.getSize() / 2));

    TransformPtr transform(getClearTransform(context.get(), 0));
    ZorByteArray decoded;
    NoteOwner note;
    ASSERT_TRUE(transform->apply(&encoded, &decoded, &note.note));
    EXPECT_TRUE(advisedForHugePages(decoded.getData() + decoded.getSize() / 2));
    EXPECT_TRUE(toBytes(decoded) == clear);
    EXPECT_EQ(messages.all(), "");
}

}  // namespace
