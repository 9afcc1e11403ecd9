/*
 * Codes one message piece by piece behind an opaque stream handle. A start function puts a cipher
 * keyed from the context into a new stream, zorrtcryptoContinue then passes the pieces through it
 * in file order, and the finish function of the same direction writes or checks the tag. The
 * stream's direction and its sticky failure flag decide which calls may proceed. A start that
 * fails leaves nothing to release, while a stream that was returned stays with the caller until
 * zorrtcryptoEndStream, even after a failure.
 */
#include "context.h"
#include "encoded_format.h"
#include "gcm_cipher.h"
#include "handlers.h"
#include "zorrtcrypto.h"

#include <new>
#include <string>

static_assert(ZORRTCRYPTO_STREAM_HEADER_SIZE == zorrtcrypto::kCiphertextOffset &&
                  ZORRTCRYPTO_STREAM_TAG_SIZE == zorrtcrypto::kTagSize,
              "the stream's sizes are the encoded format's");

// One message in progress. A failure sticks: no piece after it is processed, so a caller that
// ignores one result cannot be handed a tag for a broken stream.
struct ZorCodingStream {
    zorrtcrypto::GcmCipher cipher;
    bool decoding = false;
    bool failed = false;
};

namespace {

// "zorrtcrypto: reason", as every message of the library.
void reportError(const std::string& reason) { zorrtcrypto::channels().error(reason); }

// Gives back false so that callers can end with "return fail(...)" or "done || fail(...)". A null
// stream is allowed because usable reports that case through here too.
bool fail(ZorCodingStream* stream, const std::string& reason)
{
    if (stream != nullptr)
        stream->failed = true;
    reportError(reason);
    return false;
}

// A stream keyed with context's key, not started yet; null after a message.
ZorCodingStream* keyedStream(ZorContext& context, bool decoding)
{
    const char* const what = decoding ? "cannot decode: " : "cannot encode: ";
    if (!context.hasKey) {
        reportError(std::string(what) + "no key was given (the context has no key)");
        return nullptr;
    }
    ZorCodingStream* stream = new (std::nothrow) ZorCodingStream;
    if (stream == nullptr) {
        reportError(std::string(what) + "out of memory");
        return nullptr;
    }
    stream->decoding = decoding;
    std::string reason;
    // The key goes into libgcrypt's own handle, so the stream keeps no pointer to context
    // afterwards.
    if (!stream->cipher.open(context.key, reason)) {
        delete stream;
        reportError(reason);
        return nullptr;
    }
    return stream;
}

// Starts stream with nonce; the stream, or null after a message (the stream is then gone).
ZorCodingStream* started(ZorCodingStream* stream, const unsigned char* nonce)
{
    std::string reason;
    // A null stream passes through without a second message, since keyedStream has already
    // reported why; this lets callers nest the two calls.
    if (stream == nullptr || stream->cipher.startPieces(nonce, reason))
        return stream;
    delete stream;
    reportError(reason);
    return nullptr;
}

// False after a message unless stream can take another step of the given direction.
bool usable(ZorCodingStream* stream, bool decoding)
{
    if (stream == nullptr)
        return fail(stream, "no stream was given");
    if (stream->failed)
        return fail(stream, "the stream failed before");
    // Through fail, a call for the wrong direction also breaks the stream for good.
    if (stream->decoding != decoding)
        return fail(stream, decoding ? "the stream encodes" : "the stream decodes");
    return true;
}

}  // namespace

ZorCodingStream* zorrtcryptoStartEncoding(ZorContext& context, unsigned char* header)
{
    using namespace zorrtcrypto;
    if (header == nullptr) {
        reportError("cannot encode: no room for the header was given");
        return nullptr;
    }
    ZorCodingStream* stream = keyedStream(context, false);
    if (stream == nullptr)
        return nullptr;
    // The nonce given to the cipher is the one just written into header, so the file carries the
    // nonce it was encoded with.
    return started(stream, writeFreshStart(header));
}

ZorCodingStream* zorrtcryptoStartDecoding(ZorContext& context, const unsigned char* start,
                                          std::size_t size)
{
    using namespace zorrtcrypto;
    std::string reason;
    // A null start counts as 0 bytes and is reported as truncated without being read. The least
    // size is 23 + 12 = 35, so 30 bytes with a correct version header are truncated as well.
    if (!checkEncodedStart(start, start == nullptr ? 0 : size, kCiphertextOffset, reason)) {
        reportError(reason);
        return nullptr;
    }
    return started(keyedStream(context, true), start + kNonceOffset);
}

bool zorrtcryptoContinue(ZorCodingStream* stream, const unsigned char* in, unsigned char* out,
                         std::size_t size)
{
    // One of usable's first two tests fails here and supplies the message, so the direction passed
    // to it has no effect.
    if (stream == nullptr || stream->failed)
        return usable(stream, false);
    // An empty piece may come with null pointers; it succeeds without reaching libgcrypt.
    if (size != 0 && (in == nullptr || out == nullptr))
        return fail(stream, "no piece was given");
    std::string reason;
    const bool done = stream->decoding ? stream->cipher.decryptPiece(in, out, size, reason)
                                       : stream->cipher.encryptPiece(in, out, size, reason);
    return done || fail(stream, reason);
}

bool zorrtcryptoFinishEncoding(ZorCodingStream* stream, unsigned char* tag)
{
    if (!usable(stream, false))
        return false;
    if (tag == nullptr)
        return fail(stream, "cannot encode: no room for the tag was given");
    std::string reason;
    return stream->cipher.writeTag(tag, reason) || fail(stream, reason);
}

bool zorrtcryptoFinishDecoding(ZorCodingStream* stream, const unsigned char* tag, std::size_t size)
{
    if (!usable(stream, true))
        return false;
    // The size must be checked first because checkTag takes no size and reads 16 bytes. A 40-byte
    // file leaves 40 - 35 = 5 bytes here and is truncated.
    if (tag == nullptr || size != zorrtcrypto::kTagSize)
        return fail(stream, "encoded data is truncated");
    std::string reason;
    return stream->cipher.checkTag(tag, reason) || fail(stream, reason);
}

void zorrtcryptoEndStream(ZorCodingStream* stream) { delete stream; }
