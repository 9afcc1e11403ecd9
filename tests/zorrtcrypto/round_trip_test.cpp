// Encoding and decoding give back the clear text, for every size that matters.
#include "support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zorrtcrypto_test;

namespace {

// Checks that decoding an encoded file restores the clear text, whether it was encoded by the free
// function or by a transform. The size-driven tests run once for each length listed here, from
// nothing to just over 3 MiB; the others pin the file layout, fresh nonces, reuse of a transform
// and its independence from the context. A stored file is a 23-byte header, a 12-byte nonce,
// ciphertext as long as the clear text and a 16-byte tag.
const std::size_t kSizes[] = {0, 1, 4096, 3 * 1024 * 1024 + 7};

class RoundTrip : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RoundTrip, EncodeThenApplyGivesTheClearText)
{
    CapturedMessages messages;
    ContextPtr context = contextFor(testKey(1));
    ASSERT_TRUE(context);
    Bytes clear = clearText(GetParam());

    ZorByteArray encoded;
    ASSERT_TRUE(zorrtcryptoEncode(*context, clear.data(), clear.size(), encoded));
    // GCM does not pad, so the growth is constant: 4096 clear bytes become 4147.
    ASSERT_EQ(encoded.getSize(), clear.size() + 51);
    EXPECT_EQ(0, std::memcmp(encoded.getData(), "V1KPB4000QOL1000TRX1000", 23));

    TransformPtr transform(getClearTransform(context.get(), 0));
    ASSERT_TRUE(transform);
    ZorByteArray decoded;
    NoteOwner note;
    ASSERT_TRUE(transform->apply(&encoded, &decoded, &note.note));
    EXPECT_TRUE(toBytes(decoded) == clear);
    EXPECT_EQ(decoded.getSize(), clear.size());
    // The result must have its own buffer, not point into encoded.
    EXPECT_TRUE(decoded.owns);
    EXPECT_EQ(note.note.text, nullptr);
    EXPECT_EQ(messages.all(), "");
}

TEST_P(RoundTrip, TransformEncodeMatchesApply)
{
    CapturedMessages messages;
    ContextPtr context = contextFor(testKey(2));
    TransformPtr transform(getClearTransform(context.get(), 0));
    Bytes clear = clearText(GetParam());
    ZorByteArray in, encoded, decoded;
    lend(clear, in);
    NoteOwner note;
    // For size 0, in has a null pointer and no bytes, and encoding must still succeed.
    ASSERT_TRUE(transform->encode(&in, &encoded, &note.note));
    EXPECT_EQ(encoded.getSize(), clear.size() + transform->overhead());
    ASSERT_TRUE(transform->apply(&encoded, &decoded, &note.note));
    EXPECT_TRUE(toBytes(decoded) == clear);
    EXPECT_EQ(messages.all(), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundTrip, ::testing::ValuesIn(kSizes));

TEST(RoundTripFile, EncodedEmptyFileIsHeaderNonceAndTag)
{
    ContextPtr context = contextFor(testKey(3));
    ZorByteArray encoded;
    // A null pointer is valid input as long as the length is 0.
    ASSERT_TRUE(zorrtcryptoEncode(*context, nullptr, 0, encoded));
    EXPECT_EQ(encoded.getSize(), 51u);
    TransformPtr transform(getClearTransform(context.get(), 0));
    ZorByteArray decoded;
    EXPECT_TRUE(transform->apply(&encoded, &decoded, nullptr));
    EXPECT_TRUE(isEmpty(decoded));
}

TEST(RoundTripFile, EachEncodingUsesAFreshNonce)
{
    ContextPtr context = contextFor(testKey(4));
    Bytes clear = clearText(100);
    Bytes first = encodeWith(*context, clear);
    Bytes second = encodeWith(*context, clear);
    ASSERT_EQ(first.size(), second.size());
    // Bytes 23 to 34 hold the nonce. Repeating one under the same key would break GCM's secrecy
    // and its authentication.
    EXPECT_FALSE(std::equal(first.begin() + 23, first.begin() + 35, second.begin() + 23));
    EXPECT_NE(first, second);
}

TEST(RoundTripFile, ApplyReplacesWhatTheOutputHeld)
{
    ContextPtr context = contextFor(testKey(5));
    Bytes clear = clearText(10);
    ZorByteArray encoded, decoded;
    ASSERT_TRUE(zorrtcryptoEncode(*context, clear.data(), clear.size(), encoded));
    // The old content is longer than the 10 decoded bytes, so a leftover tail would show in the
    // comparison.
    std::memset(decoded.allocate(1000), 'x', 1000);
    TransformPtr transform(getClearTransform(context.get(), 0));
    ASSERT_TRUE(transform->apply(&encoded, &decoded, nullptr));
    EXPECT_TRUE(toBytes(decoded) == clear);
}

TEST(RoundTripFile, OneTransformDecodesManyFiles)
{
    ContextPtr context = contextFor(testKey(6));
    TransformPtr transform(getClearTransform(context.get(), 0));
    // The arrays are new in each round, so only the transform can carry state from one file to the
    // next.
    for (std::size_t n : {5u, 0u, 300u}) {
        Bytes clear = clearText(n);
        ZorByteArray encoded, decoded;
        ASSERT_TRUE(zorrtcryptoEncode(*context, clear.data(), clear.size(), encoded));
        ASSERT_TRUE(transform->apply(&encoded, &decoded, nullptr));
        EXPECT_TRUE(toBytes(decoded) == clear);
    }
}

TEST(TransformMembers, DescribeTheCipher)
{
    ContextPtr context = contextFor(testKey(7));
    TransformPtr transform(getClearTransform(context.get(), 0));
    EXPECT_STREQ(transform->name, "AES-256-GCM");
    // Empty stored data cannot be valid because a file has at least 51 bytes, while a file of
    // exactly 51 bytes decodes to an empty output.
    EXPECT_FALSE(transform->emptyInputAllowed);
    EXPECT_TRUE(transform->emptyOutputAllowed);
    EXPECT_EQ(transform->overhead(), 23u + 12u + 16u);
}

TEST(TransformMembers, TransformOutlivesItsContext)
{
    ContextPtr context = contextFor(testKey(8));
    Bytes clear = clearText(64);
    Bytes stored = encodeWith(*context, clear);
    TransformPtr transform(getClearTransform(context.get(), 0));
    // The context goes before the first apply, so the transform must not depend on it for the key.
    context.reset();
    ZorByteArray in, out;
    lend(stored, in);
    ASSERT_TRUE(transform->apply(&in, &out, nullptr));
    EXPECT_TRUE(toBytes(out) == clear);
}

}  // namespace
