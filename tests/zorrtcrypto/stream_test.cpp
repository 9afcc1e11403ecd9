// Encoding and decoding piece by piece give the one-shot format, in pieces of any size, and
// every damage the one-shot decoder refuses is refused with the same reason.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zorrtcrypto_test;

namespace {

// Checks coding in pieces against the one-shot calls: each side must read what the other wrote and
// refuse damage with the same message. A stream is started, continued once per piece and then
// finished. Starting writes or reads the header and nonce, the pieces turn clear text into
// ciphertext of equal length or back, and finishing writes or checks the tag. This deleter ends
// the stream on every way out of a helper, early returns included.
struct StreamEnder {
    void operator()(ZorCodingStream* stream) const { zorrtcryptoEndStream(stream); }
};
using StreamPtr = std::unique_ptr<ZorCodingStream, StreamEnder>;

// Covers the version text and the nonce together, so the ciphertext starts at this offset. With
// kTag it adds up to the 51 bytes a file has beyond its clear text.
constexpr std::size_t kHeader = ZORRTCRYPTO_STREAM_HEADER_SIZE;
constexpr std::size_t kTag = ZORRTCRYPTO_STREAM_TAG_SIZE;

// Piece sizes used in turn, round and round: odd sizes cross the cipher's 16-byte blocks.
const std::vector<std::vector<std::size_t>> kPiecings = {{1}, {7, 16, 1}, {4096}, {1u << 20}};

// Returns an empty vector on failure, which cannot be mistaken for a result because even an empty
// clear text encodes to 51 bytes.
Bytes streamEncode(ZorContext& context, const Bytes& clear, const std::vector<std::size_t>& sizes)
{
    Bytes encoded(kHeader);
    StreamPtr stream(zorrtcryptoStartEncoding(context, encoded.data()));
    if (!stream)
        return Bytes();
    // The sizes repeat in turn and the last piece is cut to what remains: 33 bytes with sizes 7,
    // 16, 1 go in as 7, 16, 1, 7, 2. Empty clear text skips the loop and goes straight to the tag.
    for (std::size_t done = 0, turn = 0; done < clear.size(); ++turn) {
        const std::size_t n = std::min(sizes[turn % sizes.size()], clear.size() - done);
        Bytes piece(clear.begin() + done, clear.begin() + done + n);
        // Input and output are the same buffer here, which covers coding in place; streamDecode
        // uses separate buffers.
        if (!zorrtcryptoContinue(stream.get(), piece.data(), piece.data(), n))
            return Bytes();
        encoded.insert(encoded.end(), piece.begin(), piece.end());
        done += n;
    }
    Bytes tag(kTag);
    if (!zorrtcryptoFinishEncoding(stream.get(), tag.data()))
        return Bytes();
    encoded.insert(encoded.end(), tag.begin(), tag.end());
    return encoded;
}

// The decoded bytes, or false; the caller's piecing of the ciphertext, separate buffers.
bool streamDecode(ZorContext& context, const Bytes& stored, const std::vector<std::size_t>& sizes,
                  Bytes& clear)
{
    clear.clear();
    // Input shorter than the header is passed with its real length, so the library can report the
    // truncation without reading past the end.
    const std::size_t start = std::min(stored.size(), kHeader);
    StreamPtr stream(zorrtcryptoStartDecoding(context, stored.data(), start));
    if (!stream)
        return false;
    // The tag is taken to be the last kTag bytes, but it may not begin before the header ends.
    // With 36 stored bytes, 36 - 16 = 20 is raised to 35, so no ciphertext is left and finishing
    // receives a single byte, which it must refuse as truncated.
    const std::size_t tagAt = std::max(start, stored.size() >= kTag ? stored.size() - kTag : 0);
    for (std::size_t done = start, turn = 0; done < tagAt; ++turn) {
        const std::size_t n = std::min(sizes[turn % sizes.size()], tagAt - done);
        Bytes piece(n);
        if (!zorrtcryptoContinue(stream.get(), stored.data() + done, piece.data(), n))
            return false;
        clear.insert(clear.end(), piece.begin(), piece.end());
        done += n;
    }
    // Until this succeeds, the bytes gathered in clear are unauthenticated; after a false result
    // they may hold decoded pieces that must not be used.
    return zorrtcryptoFinishDecoding(stream.get(), stored.data() + tagAt, stored.size() - tagAt);
}

Bytes oneShotDecode(ZorContext& context, const Bytes& stored)
{
    TransformPtr transform(getClearTransform(&context, 0));
    ZorByteArray in, out;
    lend(stored, in);
    NoteOwner note;
    // Failure gives the four letters of "fail", because an empty vector is the correct result for
    // an empty clear text.
    return transform->apply(&in, &out, &note.note) ? toBytes(out) : Bytes{'f', 'a', 'i', 'l'};
}

TEST(Stream, PiecesOfAnySizeGiveTheOneShotFormat)
{
    CapturedMessages messages;
    ContextPtr context = contextFor(testKey(5));
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{33}, std::size_t{(1u << 20) + 17}}) {
        const Bytes clear = clearText(size);
        for (const auto& sizes : kPiecings) {
            const std::string label =
                std::to_string(size) + " bytes in pieces of " + std::to_string(sizes[0]) + "...";
            const Bytes encoded = streamEncode(*context, clear, sizes);
            ASSERT_EQ(encoded.size(), size + 51) << label;
            EXPECT_TRUE(oneShotDecode(*context, encoded) == clear) << label;
            Bytes decoded;
            // The opposite direction: a file from the one-shot encoder, decoded in pieces.
            EXPECT_TRUE(streamDecode(*context, encodeWith(*context, clear), sizes, decoded))
                << label;
            EXPECT_TRUE(decoded == clear) << label;
        }
    }
    // A fresh nonce for every file.
    const Bytes a = streamEncode(*context, clearText(10), {10});
    const Bytes b = streamEncode(*context, clearText(10), {10});
    EXPECT_FALSE(std::equal(a.begin() + 23, a.begin() + kHeader, b.begin() + 23));
    EXPECT_EQ(messages.all(), "");
}

// One way to spoil a good file, with the exact message that both decoders must give for it.
struct Damage {
    const char* what;
    std::size_t at;  // the byte flipped, or with cut the bytes kept
    bool cut;
    const char* message;
};

TEST(Stream, DamageIsRefusedWithTheOneShotReason)
{
    const char kAuth[] = "zorrtcrypto: authentication failed: wrong key or damaged data\n";
    const char kTruncated[] = "zorrtcrypto: encoded data is truncated\n";
    const Damage damages[] = {
        {"header", 0, false, "zorrtcrypto: not an encoded file (no version header)\n"},
        {"nonce", 25, false, kAuth},
        {"ciphertext", 40, false, kAuth},
        {"tag", 150, false, kAuth},
        {"cut in the tag", 140, true, kAuth},
        {"cut after the nonce", 36, true, kTruncated},
        {"cut in the header", 9, true, kTruncated},
        {"nothing", 0, true, kTruncated},
    };
    ContextPtr context = contextFor(testKey(6));
    // The file has 151 bytes: header 0 to 22, nonce 23 to 34, ciphertext 35 to 134, tag 135 to
    // 150. Cut to 140 it still exceeds the 51-byte minimum, so ciphertext bytes are taken for part
    // of the tag and authentication fails.
    const Bytes good = encodeWith(*context, clearText(100));
    for (const Damage& damage : damages) {
        Bytes stored = good;
        if (damage.cut)
            stored.resize(damage.at);
        else
            stored[damage.at] ^= 0x01;
        CapturedMessages messages;
        Bytes clear;
        EXPECT_FALSE(streamDecode(*context, stored, {7}, clear)) << damage.what;
        // Comparing the whole list also proves that the failure is reported once.
        EXPECT_EQ(messages.texts(), std::vector<std::string>{damage.message}) << damage.what;
        // The one-shot decoder agrees.
        CapturedMessages oneShot;
        EXPECT_TRUE(oneShotDecode(*context, stored) == (Bytes{'f', 'a', 'i', 'l'})) << damage.what;
        EXPECT_EQ(oneShot.texts(), std::vector<std::string>{damage.message}) << damage.what;
    }

    // Another key: the tag says so at the end.
    ContextPtr other = contextFor(testKey(7));
    CapturedMessages messages;
    Bytes clear;
    // Starting and continuing do not notice the wrong key, so the only message comes from
    // finishing.
    EXPECT_FALSE(streamDecode(*other, good, {64}, clear));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{kAuth});
}

TEST(Stream, MisuseFailsWithAMessageAndAFailureSticks)
{
    CapturedMessages messages;
    ContextPtr keyless(zorrtcryptoContextWithoutKey());
    unsigned char header[kHeader];
    EXPECT_EQ(zorrtcryptoStartEncoding(*keyless, header), nullptr);
    EXPECT_TRUE(messages.contains("cannot encode: no key was given"));

    ContextPtr context = contextFor(testKey(8));
    const Bytes good = encodeWith(*context, clearText(40));
    StreamPtr decoding(zorrtcryptoStartDecoding(*context, good.data(), kHeader));
    ASSERT_TRUE(decoding);
    unsigned char tag[kTag] = {};
    // Finishing in the wrong direction is the misuse that puts this stream into its failed state.
    EXPECT_FALSE(zorrtcryptoFinishEncoding(decoding.get(), tag));
    EXPECT_TRUE(messages.contains("the stream decodes"));
    // The failure sticks: not even the right tag is accepted afterwards.
    Bytes piece(good.begin() + kHeader, good.end() - kTag);
    // The piece is the file's true ciphertext and the tag below is its true tag, so a refusal can
    // only come from the earlier failure.
    EXPECT_FALSE(zorrtcryptoContinue(decoding.get(), piece.data(), piece.data(), piece.size()));
    EXPECT_FALSE(zorrtcryptoFinishDecoding(decoding.get(), good.data() + good.size() - kTag, kTag));
    EXPECT_TRUE(messages.contains("the stream failed before"));
    EXPECT_FALSE(zorrtcryptoContinue(nullptr, piece.data(), piece.data(), 1));
    // Called directly because unique_ptr does not run its deleter for a null pointer.
    zorrtcryptoEndStream(nullptr);
}

}  // namespace
