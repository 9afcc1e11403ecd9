// Transforms that cannot decode (unknown mode, no key) fail every call with the reason.
#include "support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zorrtcrypto_test;

namespace {

// Expects apply and encode of transform to fail with a message containing reason.
void expectTransformFails(ZorTransform& transform, const std::string& reason)
{
    // Capturing starts before the valid input is made, so the count of one below covers that step
    // too.
    CapturedMessages messages;
    ContextPtr keyed = contextFor(testKey(1));
    // Properly encoded input, so that the failure comes from the transform and not from the data.
    Bytes stored = encodeWith(*keyed, clearText(64));
    ZorByteArray in, out;
    lend(stored, in);
    // Old contents in the output show that a failed call clears it, not merely that it writes
    // nothing.
    std::memset(out.allocate(5), 'q', 5);
    NoteOwner note;
    EXPECT_FALSE(transform.apply(&in, &out, &note.note));
    EXPECT_TRUE(isEmpty(out));
    // Stops here on any other count, because the next lines index the first message.
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_NE(messages.texts()[0].find("zorrtcrypto: cannot decode: " + reason), std::string::npos)
        << messages.texts()[0];
    EXPECT_EQ(messages.texts()[0].back(), '\n');
    ASSERT_NE(note.note.text, nullptr);

    Bytes clear = clearText(8);
    lend(clear, in);
    // Encoding is tried without a note, where decoding had one; the output must be empty again.
    EXPECT_FALSE(transform.encode(&in, &out, nullptr));
    EXPECT_TRUE(isEmpty(out));
    EXPECT_NE(messages.all().find("zorrtcrypto: cannot encode: " + reason), std::string::npos);
    EXPECT_FALSE(transform.emptyInputAllowed);
}

// The parameter is the mode number handed to getClearTransform.
class UnknownMode : public ::testing::TestWithParam<int> {};

TEST_P(UnknownMode, GivesATransformThatFails)
{
    // The key is a working one, so the mode alone is to blame.
    ContextPtr context = contextFor(testKey(1));
    TransformPtr transform(getClearTransform(context.get(), GetParam()));
    ASSERT_TRUE(transform);
    expectTransformFails(*transform, "unknown mode " + std::to_string(GetParam()));
}

// Values on both sides of mode 0, which the keyless tests use, and one far above it.
INSTANTIATE_TEST_SUITE_P(Modes, UnknownMode, ::testing::Values(1, 2, -1, 1000000));

TEST(Keyless, ContextWithoutKeyGivesATransformThatFails)
{
    ContextPtr context(zorrtcryptoContextWithoutKey());
    ASSERT_TRUE(context);
    TransformPtr transform(getClearTransform(context.get(), 0));
    ASSERT_TRUE(transform);
    // The failing transform still carries the name of the mode asked for.
    EXPECT_STREQ(transform->name, "AES-256-GCM");
    expectTransformFails(*transform, "no key was given");
}

TEST(Keyless, NullContextGivesATransformThatFails)
{
    // A null context must be reported just like a context without a key.
    TransformPtr transform(getClearTransform(nullptr, 0));
    ASSERT_TRUE(transform);
    expectTransformFails(*transform, "no key was given");
}

TEST(Keyless, EncodeWithoutKeyFails)
{
    CapturedMessages messages;
    ContextPtr context(zorrtcryptoContextWithoutKey());
    Bytes clear = clearText(10);
    ZorByteArray out;
    // Four old bytes must be gone after the failed call.
    std::memset(out.allocate(4), 1, 4);
    EXPECT_FALSE(zorrtcryptoEncode(*context, clear.data(), clear.size(), out));
    EXPECT_TRUE(isEmpty(out));
    EXPECT_EQ(messages.all(),
              "zorrtcrypto: cannot encode: no key was given (the context has no key)\n");
}

TEST(Keyless, NullKeyGivesNoContext)
{
    CapturedMessages messages;
    // The failure gives a null pointer, unlike the keyless context above, which is a real object.
    EXPECT_EQ(zorrtcryptoContextFromKey(nullptr), nullptr);
    EXPECT_EQ(messages.all(), "zorrtcrypto: cannot make a context: no key was given\n");
}

TEST(Encode, NullClearTextWithSizeFails)
{
    CapturedMessages messages;
    // The key is valid, so only the null pointer with size 5 can cause the failure.
    ContextPtr context = contextFor(testKey(2));
    ZorByteArray out;
    EXPECT_FALSE(zorrtcryptoEncode(*context, nullptr, 5, out));
    EXPECT_TRUE(isEmpty(out));
    EXPECT_TRUE(messages.contains("no clear text was given"));
}

// Passes when the call returns without a crash.
TEST(Contexts, DestroyingNullIsHarmless) { zorrtcryptoDestroyContext(nullptr); }

}  // namespace
