// Damaged, truncated, foreign and wrongly keyed files decode to nothing, with the reason.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace zorrtcrypto_test;

namespace {

// Spoils encoded files in one way at a time and checks that decoding is refused with the right
// reason. encodedSample makes a good file, a test changes or shortens it, and expectDecodeFails
// decodes it and checks the message, the emptied output and the note together. The expected
// reasons show an order: length and header problems are reported as such, and what passes those
// checks but was altered fails authentication. The last tests cover a transform's behaviour after
// failures and with null arrays.
const char kNoHeader[] = "zorrtcrypto: not an encoded file (no version header)\n";
const char kTruncated[] = "zorrtcrypto: encoded data is truncated\n";
const char kAuthFailed[] = "zorrtcrypto: authentication failed: wrong key or damaged data\n";

constexpr std::size_t kClearSize = 100;
// 151 bytes: header 0 to 22, nonce 23 to 34, ciphertext 35 to 134 and tag 135 to 150.
constexpr std::size_t kFullSize = kClearSize + 51;

// Serves both parameterised suites: FlippedByte takes offset as the index of the byte to change,
// Truncated as the new length of the file.
struct Damage {
    const char* region;
    std::size_t offset;  // byte flipped (offset) or bytes kept (length)
    const char* message;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its region and
// offset instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Damage& damage)
{
    return out << damage.region << " at " << damage.offset;
}

// Decodes stored with a fresh transform of key; expects failure with exactly message.
void expectDecodeFails(const Bytes& key, const Bytes& stored, const std::string& message)
{
    CapturedMessages messages;
    ContextPtr context = contextFor(key);
    TransformPtr transform(getClearTransform(context.get(), 0));
    ZorByteArray in, out;
    lend(stored, in);
    // The output starts with 7 bytes in it, so the emptiness check proves that a failed apply
    // clears old content.
    std::memset(out.allocate(7), 'z', 7);
    NoteOwner note;
    EXPECT_FALSE(transform->apply(&in, &out, &note.note));
    EXPECT_TRUE(isEmpty(out));
    // Stops the helper here if the count is wrong, because the next check reads element 0.
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_EQ(messages.texts()[0], message);
    ASSERT_NE(note.note.text, nullptr);
    // A value of 1 is what makes NoteOwner free the text.
    EXPECT_EQ(note.note.ownsText, 1);
    // The note carries the reason without the library prefix and the final newline: "encoded data
    // is truncated" for kTruncated.
    EXPECT_EQ(std::string(note.note.text) + "\n",
              message.substr(std::string("zorrtcrypto: ").size()));
}

Bytes encodedSample(const Bytes& key)
{
    ContextPtr context = contextFor(key);
    return encodeWith(*context, clearText(kClearSize));
}

class FlippedByte : public ::testing::TestWithParam<Damage> {};

TEST_P(FlippedByte, FailsWithTheReason)
{
    Bytes key = testKey(1);
    Bytes stored = encodedSample(key);
    ASSERT_EQ(stored.size(), kFullSize);
    // Flipping one bit is sure to change the byte. At offset 6 the digit 0 becomes 1, so the
    // header still looks plausible and must be refused all the same.
    stored[GetParam().offset] ^= 0x01;
    expectDecodeFails(key, stored, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, FlippedByte,
    ::testing::Values(Damage{"header first", 0, kNoHeader},
                      Damage{"header version digit", 6, kNoHeader},
                      Damage{"header last", 22, kNoHeader}, Damage{"nonce first", 23, kAuthFailed},
                      Damage{"nonce last", 34, kAuthFailed},
                      Damage{"ciphertext first", 35, kAuthFailed},
                      Damage{"ciphertext middle", 35 + kClearSize / 2, kAuthFailed},
                      Damage{"ciphertext last", 35 + kClearSize - 1, kAuthFailed},
                      Damage{"tag first", kFullSize - 16, kAuthFailed},
                      Damage{"tag last", kFullSize - 1, kAuthFailed}));

class Truncated : public ::testing::TestWithParam<Damage> {};

TEST_P(Truncated, FailsWithTheReason)
{
    Bytes key = testKey(2);
    Bytes stored = encodedSample(key);
    stored.resize(GetParam().offset);
    expectDecodeFails(key, stored, GetParam().message);
}

// The limit is the 51-byte overhead. With 50 bytes left the file is known to be too short; with
// 150 it could be a whole file of 99 clear bytes, so only the tag reveals the loss.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Truncated,
    ::testing::Values(Damage{"nothing", 0, kTruncated}, Damage{"inside the header", 22, kTruncated},
                      Damage{"header only", 23, kTruncated},
                      Damage{"header and nonce", 35, kTruncated},
                      Damage{"one short of the overhead", 50, kTruncated},
                      Damage{"one short of full", kFullSize - 1, kAuthFailed}));

// With no ciphertext the whole file is 51 bytes, so losing one byte falls below the minimum and is
// reported as truncation, not as failed authentication.
TEST(TruncatedEmptyClearText, OneShortOfFullIsTruncated)
{
    Bytes key = testKey(3);
    ContextPtr context = contextFor(key);
    Bytes stored = encodeWith(*context, Bytes());
    ASSERT_EQ(stored.size(), 51u);
    stored.pop_back();
    expectDecodeFails(key, stored, kTruncated);
}

TEST(WrongKey, FailsAuthentication)
{
    Bytes stored = encodedSample(testKey(4));
    expectDecodeFails(testKey(5), stored, kAuthFailed);
}

TEST(ForeignData, WithoutHeaderIsNotAnEncodedFile)
{
    Bytes key = testKey(6);
    // 200 bytes are enough for a whole file, so the header is what fails.
    expectDecodeFails(key, clearText(200), kNoHeader);
    // Shorter than the header, yet not called truncated, because its second byte already differs
    // from the expected 1. The 22-byte case above is a true beginning of the header and does count
    // as truncated.
    expectDecodeFails(key, Bytes{'V', '2'}, kNoHeader);
    Bytes zeroInHeader = encodedSample(key);
    // A zero byte must count as a mismatch and not as the end of the header text.
    zeroInHeader[10] = 0;
    expectDecodeFails(key, zeroInHeader, kNoHeader);
}

TEST(ForeignData, HeaderOnlyCopiedFromAnotherFileFailsAuthentication)
{
    Bytes key = testKey(7);
    Bytes first = encodedSample(key);
    Bytes second = encodedSample(key);
    // Splice the nonce of one file onto the body of another.
    std::copy(first.begin() + 23, first.begin() + 35, second.begin() + 23);
    // Both files share key, clear text and header, so the moved nonce is the only thing wrong. The
    // tag depends on the nonce and no longer fits.
    expectDecodeFails(key, second, kAuthFailed);
}

TEST(FailedApply, ReplacesAnEarlierNoteText)
{
    CapturedMessages messages;
    Bytes key = testKey(8);
    ContextPtr context = contextFor(key);
    TransformPtr transform(getClearTransform(context.get(), 0));
    Bytes stored = clearText(80);
    ZorByteArray in, out;
    lend(stored, in);
    NoteOwner note;
    EXPECT_FALSE(transform->apply(&in, &out, &note.note));
    // The note still holds the first failure's owned text, which this call has to replace;
    // NoteOwner frees just the text that is there at the end.
    EXPECT_FALSE(transform->apply(&in, &out, &note.note));
    EXPECT_STREQ(note.note.text, "not an encoded file (no version header)");
    EXPECT_EQ(messages.texts().size(), 2u);
}

TEST(FailedApply, TransformStillDecodesAfterAFailure)
{
    CapturedMessages messages;
    Bytes key = testKey(10);
    ContextPtr context = contextFor(key);
    TransformPtr transform(getClearTransform(context.get(), 0));
    Bytes clear = clearText(300);
    Bytes good = encodeWith(*context, clear);
    Bytes bad = good;
    // Offset 100 lies in the ciphertext, so the failure comes from the cipher's tag check and not
    // from the earlier header check.
    bad[100] ^= 4;
    ZorByteArray in, out;
    lend(bad, in);
    EXPECT_FALSE(transform->apply(&in, &out, nullptr));
    lend(good, in);
    ASSERT_TRUE(transform->apply(&in, &out, nullptr));
    EXPECT_TRUE(toBytes(out) == clear);
    // One message in total: the failure is reported and the successful decode after it adds
    // nothing.
    EXPECT_EQ(messages.all(), kAuthFailed);
}

TEST(FailedApply, NullArraysFailWithoutCrashing)
{
    CapturedMessages messages;
    ContextPtr context = contextFor(testKey(9));
    TransformPtr transform(getClearTransform(context.get(), 0));
    ZorByteArray out;
    std::memset(out.allocate(3), 1, 3);
    EXPECT_FALSE(transform->apply(nullptr, &out, nullptr));
    // The output is cleared even when there is no input to decode.
    EXPECT_TRUE(isEmpty(out));
    // The now empty out serves as input here; the missing output must be reported as a failure,
    // giving the second message.
    EXPECT_FALSE(transform->apply(&out, nullptr, nullptr));
    EXPECT_EQ(messages.texts().size(), 2u);
}

}  // namespace
