// zorrtcrypto: the decoding transforms of encoded files, and the keys they use.
#ifndef ZORRTCRYPTO_H
#define ZORRTCRYPTO_H

#include <boost/function.hpp>

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#  if defined(ZORRTCRYPTO_BUILDING)
#    define ZORRTCRYPTO_API __declspec(dllexport)
// ZORRTCRYPTO_STATIC: linked into the program itself (a static build, a test's fake).
#  elif defined(ZORRTCRYPTO_STATIC)
#    define ZORRTCRYPTO_API
#  else
#    define ZORRTCRYPTO_API __declspec(dllimport)
#  endif
#else
#  define ZORRTCRYPTO_API __attribute__((visibility("default")))
#endif

struct ZorContext;
class ZorByteArray;

// Out-record of one transform call. Whoever builds it sets flag 1, text null, ownsText 0, and
// afterwards releases text with array delete when ownsText is 1.
struct TransformNote {
    unsigned char flag = 1;
    char* text = nullptr;
    unsigned char ownsText = 0;
};

// A transform made by getClearTransform. Its owner deletes it through the virtual destructor.
// The order of the virtual functions and of the members is a binary interface: the readers of
// other libraries call apply through the table and read the members directly.
class ZorTransform {
public:
    // Encodes in into out (the reverse of apply). False on failure.
    virtual bool encode(ZorByteArray* in, ZorByteArray* out, TransformNote* note) = 0;
    // Decodes in (non-empty) into out, which was just reset. False on failure.
    virtual bool apply(ZorByteArray* in, ZorByteArray* out, TransformNote* note) = 0;
    // Bytes that encoding adds to a clear text.
    virtual std::uint64_t overhead() const = 0;
    virtual ~ZorTransform() = default;

    bool emptyInputAllowed = false;   // an empty stored file decodes to empty clear bytes
    bool emptyOutputAllowed = false;  // apply may succeed with an empty output
    const char* name = "";            // the cipher's name

protected:
    ZorTransform() = default;
    ZorTransform(const ZorTransform&) = delete;
    ZorTransform& operator=(const ZorTransform&) = delete;
};

// Pinned for 64-bit builds: readers in other libraries read ZorTransform's members and build
// TransformNote records with their own copies of these declarations.
#if defined(__GNUC__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(sizeof(void*) != 8 ||
                  (offsetof(ZorTransform, emptyInputAllowed) == 8 &&
                   offsetof(ZorTransform, emptyOutputAllowed) == 9 &&
                   offsetof(ZorTransform, name) == 16 && sizeof(ZorTransform) == 24),
              "ZorTransform: table pointer, emptyInputAllowed, emptyOutputAllowed, name");
#if defined(__GNUC__)
#  pragma GCC diagnostic pop
#endif
static_assert(sizeof(void*) != 8 ||
                  (offsetof(TransformNote, flag) == 0 && offsetof(TransformNote, text) == 8 &&
                   offsetof(TransformNote, ownsText) == 16 && sizeof(TransformNote) == 24),
              "TransformNote: flag, text, ownsText");

// Size of a key in bytes.
#define ZORRTCRYPTO_KEY_SIZE 32

// A new context for mode 0 decoding with key (ZORRTCRYPTO_KEY_SIZE bytes), or null. The key is
// copied; the copy is wiped when the context is destroyed.
ZORRTCRYPTO_API ZorContext* zorrtcryptoContextFromKey(const unsigned char* key);
// A new context with the key read from a key file (64 hexadecimal digits, optionally followed by
// a line end), or null after a message on the error handler.
ZORRTCRYPTO_API ZorContext* zorrtcryptoContextFromKeyFile(const char* path);
// A context without a key: its transforms fail to decode, with a message saying so.
ZORRTCRYPTO_API ZorContext* zorrtcryptoContextWithoutKey();
ZORRTCRYPTO_API void zorrtcryptoDestroyContext(ZorContext* context);

// Writes a new random key file, readable by its owner only; never overwrites. False after a
// message on the error handler.
ZORRTCRYPTO_API bool zorrtcryptoWriteKeyFile(const char* path);

// Encodes size bytes at clear into out (reset first) in the encoded-file format. False after a
// message on the error handler; out is then empty.
ZORRTCRYPTO_API bool zorrtcryptoEncode(ZorContext& context, const unsigned char* clear,
                                       std::size_t size, ZorByteArray& out);

// Encoding and decoding piece by piece, for files too large to hold whole: the same encoded
// format as zorrtcryptoEncode and the mode 0 transform. An encoded file is the header (version
// header and nonce), the pieces' output in order, then the tag.
struct ZorCodingStream;

// Bytes of an encoded file before its first ciphertext byte, and after its last.
#define ZORRTCRYPTO_STREAM_HEADER_SIZE 35
#define ZORRTCRYPTO_STREAM_TAG_SIZE 16

// Starts encoding with context's key and writes the ZORRTCRYPTO_STREAM_HEADER_SIZE bytes that
// begin the file (a fresh nonce among them) to header. Null after a message on the error handler.
ZORRTCRYPTO_API ZorCodingStream* zorrtcryptoStartEncoding(ZorContext& context,
                                                          unsigned char* header);
// Starts decoding with context's key and the first size bytes of an encoded file (size is
// ZORRTCRYPTO_STREAM_HEADER_SIZE, or less for a file that short). Null after a message on the error
// handler: no key, no version header, truncated.
ZORRTCRYPTO_API ZorCodingStream* zorrtcryptoStartDecoding(ZorContext& context,
                                                          const unsigned char* start,
                                                          std::size_t size);
// Encodes or decodes the next size bytes at in into out (in == out works in place). Decoded
// bytes are unverified until zorrtcryptoFinishDecoding returns true: expose none of them before.
// False after a message on the error handler; every later call on the stream fails too.
ZORRTCRYPTO_API bool zorrtcryptoContinue(ZorCodingStream* stream, const unsigned char* in,
                                         unsigned char* out, std::size_t size);
// Ends an encoding: writes the ZORRTCRYPTO_STREAM_TAG_SIZE bytes that end the file to tag. False
// after a message on the error handler.
ZORRTCRYPTO_API bool zorrtcryptoFinishEncoding(ZorCodingStream* stream, unsigned char* tag);
// Ends a decoding with the size bytes that followed the ciphertext: true when they are the tag of
// every byte decoded since the start. False after a message on the error handler (wrong key or
// damaged data; truncated when size is not ZORRTCRYPTO_STREAM_TAG_SIZE).
ZORRTCRYPTO_API bool zorrtcryptoFinishDecoding(ZorCodingStream* stream, const unsigned char* tag,
                                               std::size_t size);
// Releases the stream and wipes its key schedule; null is ignored.
ZORRTCRYPTO_API void zorrtcryptoEndStream(ZorCodingStream* stream);

// The decoding transform for context and mode (0: the default). Never null; an unknown mode or
// a context without key gives a transform whose decoding fails. The caller owns the result.
ZORRTCRYPTO_API ZorTransform* getClearTransform(ZorContext* context, int mode);

// The version of the libgcrypt that the library runs with, such as "1.10.1".
ZORRTCRYPTO_API const char* zorrtcryptoLibgcryptVersion();

// The handlers that receive the library's messages, one text per call, on the calling thread.
// Safe from any thread, and from inside a handler. Never throws: a handler that cannot be
// copied leaves its channel silent, so nothing reaches the handler it was meant to replace.
ZORRTCRYPTO_API void set_zorrtcrypto_error_handler(
    const boost::function1<int, const char*>& handler);
ZORRTCRYPTO_API void set_zorrtcrypto_output_handler(
    const boost::function1<int, const char*>& handler);

#endif  // ZORRTCRYPTO_H
