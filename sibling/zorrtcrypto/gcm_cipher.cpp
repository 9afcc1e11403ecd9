/*
 * Runs AES-256-GCM through one libgcrypt handle, for whole buffers or piece by piece. open creates
 * the handle and sets the key, and start begins each message with its nonce and the version
 * header. encode and decode take a message from start to tag in one call; startPieces, the piece
 * functions and writeTag or checkTag spread the same steps over several. Both ways share the
 * handle, so an object can work on only one message at a time.
 */
#include "gcm_cipher.h"

#include "encoded_format.h"
#include "gcrypt_setup.h"
#include "platform.h"
#include "zorrt.h"
#include "zorrtcrypto.h"

#include <cstring>

namespace zorrtcrypto {
namespace {

std::string gcryptText(gcry_error_t error) { return gcry_strerror(error); }

// Wipes and empties the output on every failure path, so no unverified clear byte survives.
class OutputGuard final {
public:
    explicit OutputGuard(ZorByteArray& out) noexcept : out_(out) {}
    OutputGuard(const OutputGuard&) = delete;
    OutputGuard& operator=(const OutputGuard&) = delete;
    ~OutputGuard()
    {
        if (kept_)
            return;
        // The wipe comes before the reset, while out_ still gives the buffer and its size. This
        // also runs when an exception leaves the guarded function.
        platform::wipe(out_.getData(), static_cast<std::size_t>(out_.getSize()));
        out_.reset();
    }

    void keep() noexcept { kept_ = true; }

private:
    ZorByteArray& out_;
    bool kept_ = false;
};

using PieceOperation = gcry_error_t (*)(gcry_cipher_hd_t, void*, std::size_t, const void*,
                                        std::size_t);

// Encodes or decodes one piece, in place when in is out; failure starts the reason.
bool cipherPiece(PieceOperation operation, gcry_cipher_hd_t handle, const unsigned char* in,
                 unsigned char* out, std::size_t size, const char* failure, std::string& reason)
{
    // An empty piece leaves the handle and both pointers untouched, so the pointers may be null.
    if (size == 0)
        return true;
    // libgcrypt works in place only when told so with a null input.
    const gcry_error_t error = in == out ? operation(handle, out, size, nullptr, 0)
                                         : operation(handle, out, size, in, size);
    if (error != 0)
        reason = failure + gcryptText(error);
    return error == 0;
}

// False with the reason for clear text that cannot be encoded.
bool checkClearText(const unsigned char* clear, std::size_t size, std::string& reason)
{
    // The size limit keeps size + kOverhead from wrapping. With a 64-bit size_t, a size of 2^64 -
    // 51 would add up to an allocation of 0 bytes; the largest size let through is 2^64 - 52.
    if (clear == nullptr && size != 0)
        reason = "cannot encode: no clear text was given";
    else if (size > static_cast<std::size_t>(-1) - kOverhead)
        reason = "cannot encode: the clear text is too large";
    else
        return true;
    return false;
}

// True when the size bytes at stored could be the start of a version header.
bool startsLikeHeader(const unsigned char* stored, std::size_t size)
{
    std::size_t compared = size < kHeaderSize ? size : kHeaderSize;
    // Testing for 0 first keeps a null stored away from memcmp.
    return compared == 0 || std::memcmp(stored, kVersionHeader, compared) == 0;
}

}  // namespace

bool checkEncodedStart(const unsigned char* stored, std::size_t size, std::size_t least,
                       std::string& reason)
{
    // Short data that matches so far is called truncated, and other short data is not an encoded
    // file: "V1K" gives the first message, "abc" the second. Empty data counts as truncated.
    if (size < kHeaderSize && startsLikeHeader(stored, size)) {
        reason = "encoded data is truncated";
        return false;
    }
    if (size < kHeaderSize || std::memcmp(stored, kVersionHeader, kHeaderSize) != 0) {
        reason = "not an encoded file (no version header)";
        return false;
    }
    // least is 35 when a stream starts, enough to reach the ciphertext, and 51 in decode, which
    // needs the tag as well.
    if (size < least) {
        reason = "encoded data is truncated";
        return false;
    }
    return true;
}

// start needs room for 23 + 12 = 35 bytes. The result points into that buffer, at byte 23, and is
// valid only as long as the buffer is.
const unsigned char* writeFreshStart(unsigned char* start) noexcept
{
    std::memcpy(start, kVersionHeader, kHeaderSize);
    unsigned char* const nonce = start + kNonceOffset;
    // A fresh random 96-bit nonce per file: with one key, nonces must never repeat.
    gcry_randomize(nonce, kNonceSize, GCRY_STRONG_RANDOM);
    return nonce;
}

GcmCipher::~GcmCipher()
{
    if (handle_ != nullptr)
        gcry_cipher_close(handle_);
}

bool GcmCipher::open(const unsigned char* key, std::string& reason)
{
    if (!gcryptReady()) {
        reason = "libgcrypt could not be initialised";
        return false;
    }
    gcry_error_t error = gcry_cipher_open(&handle_, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0);
    if (error == 0)
        error = gcry_cipher_setkey(handle_, key, ZORRTCRYPTO_KEY_SIZE);
    if (error != 0) {
        reason = "cannot set up " + std::string(kCipherName) + ": " + gcryptText(error);
        // Setting the key can fail after the handle was opened. Closing it and storing null keeps
        // the destructor from closing it again and makes isSetUp refuse later use.
        if (handle_ != nullptr)
            gcry_cipher_close(handle_);
        handle_ = nullptr;
        return false;
    }
    return true;
}

bool GcmCipher::isSetUp(std::string& reason) const
{
    if (handle_ == nullptr)
        reason = "the cipher is not set up";
    return handle_ != nullptr;
}

gcry_error_t GcmCipher::start(const unsigned char* nonce)
{
    // The reset drops the previous message's state but keeps the key, so one handle serves many
    // messages. The version header must follow the nonce and precede all data, because GCM takes
    // associated data first.
    gcry_error_t error = gcry_cipher_reset(handle_);
    if (error == 0)
        error = gcry_cipher_setiv(handle_, nonce, kNonceSize);
    if (error == 0)
        error = gcry_cipher_authenticate(handle_, kVersionHeader, kHeaderSize);
    return error;
}

bool GcmCipher::encode(const unsigned char* clear, std::size_t size, ZorByteArray& out,
                       std::string& reason)
{
    // Emptied before the checks, so a refused call leaves no old content in out; the guard does
    // not exist yet at that point.
    out.reset();
    if (!isSetUp(reason) || !checkClearText(clear, size, reason))
        return false;
    OutputGuard guard(out);
    // For 100 clear bytes this allocates 151: version header at 0 to 22, nonce at 23 to 34,
    // ciphertext at 35 to 134 and tag at 135 to 150.
    unsigned char* encoded = out.allocate(size + kOverhead);
    platform::adviseLargeBuffer(encoded, size + kOverhead);
    gcry_error_t error = start(writeFreshStart(encoded));
    if (error == 0 && size != 0)
        error = gcry_cipher_encrypt(handle_, encoded + kCiphertextOffset, size, clear, size);
    if (error == 0)
        error = gcry_cipher_gettag(handle_, encoded + kCiphertextOffset + size, kTagSize);
    if (error != 0) {
        reason = "cannot encode: " + gcryptText(error);
        return false;
    }
    guard.keep();
    return true;
}

bool GcmCipher::decode(const unsigned char* stored, std::size_t size, ZorByteArray& out,
                       std::string& reason)
{
    out.reset();
    if (stored == nullptr)
        size = 0;
    if (!isSetUp(reason) || !checkEncodedStart(stored, size, kOverhead, reason))
        return false;
    // Cannot wrap, because the check above demanded at least kOverhead bytes. Exactly 51 bytes
    // give a clear size of 0: decryption is skipped, but the tag is still checked.
    std::size_t clearSize = size - kOverhead;
    OutputGuard guard(out);
    // Decrypted straight into the output (one pass, no scratch copy); the guard wipes it again
    // unless the tag checks out.
    unsigned char* clear = out.allocate(clearSize);
    platform::adviseLargeBuffer(clear, clearSize);
    gcry_error_t error = start(stored + kNonceOffset);
    if (error == 0 && clearSize != 0)
        error =
            gcry_cipher_decrypt(handle_, clear, clearSize, stored + kCiphertextOffset, clearSize);
    if (error != 0) {
        reason = "decoding failed: " + gcryptText(error);
        return false;
    }
    // The tag can be checked only after all the ciphertext has gone through the handle. Returning
    // before keep makes the guard wipe the decrypted bytes.
    if (!checkTag(stored + kCiphertextOffset + clearSize, reason))
        return false;
    guard.keep();
    return true;
}

bool GcmCipher::startPieces(const unsigned char* nonce, std::string& reason)
{
    // The piece and tag functions do not repeat this test, so startPieces must have succeeded
    // before they are called.
    if (!isSetUp(reason))
        return false;
    const gcry_error_t error = start(nonce);
    if (error != 0)
        reason = "cannot start: " + gcryptText(error);
    return error == 0;
}

bool GcmCipher::encryptPiece(const unsigned char* in, unsigned char* out, std::size_t size,
                             std::string& reason)
{
    return cipherPiece(gcry_cipher_encrypt, handle_, in, out, size, "cannot encode: ", reason);
}

bool GcmCipher::decryptPiece(const unsigned char* in, unsigned char* out, std::size_t size,
                             std::string& reason)
{
    return cipherPiece(gcry_cipher_decrypt, handle_, in, out, size, "decoding failed: ", reason);
}

bool GcmCipher::writeTag(unsigned char* tag, std::string& reason)
{
    const gcry_error_t error = gcry_cipher_gettag(handle_, tag, kTagSize);
    if (error != 0)
        reason = "cannot encode: " + gcryptText(error);
    return error == 0;
}

bool GcmCipher::checkTag(const unsigned char* tag, std::string& reason)
{
    const gcry_error_t error = gcry_cipher_checktag(handle_, tag, kTagSize);
    if (error != 0) {
        // A checksum error means that the tag did not match. GCM cannot tell a wrong key from
        // changed data, so the message names both; other errors keep libgcrypt's text.
        reason = gcry_err_code(error) == GPG_ERR_CHECKSUM
                     ? "authentication failed: wrong key or damaged data"
                     : "decoding failed: " + gcryptText(error);
        return false;
    }
    return true;
}

}  // namespace zorrtcrypto
