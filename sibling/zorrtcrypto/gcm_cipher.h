// AES-256-GCM encoding and decoding of encoded files, whole or piece by piece, on libgcrypt.
#ifndef ZORRTCRYPTO_GCM_CIPHER_H
#define ZORRTCRYPTO_GCM_CIPHER_H

#include <gcrypt.h>

#include <cstddef>
#include <string>

class ZorByteArray;

namespace zorrtcrypto {

// True when the size bytes at stored (may be null when size is 0) begin an encoded file and are
// at least least bytes; otherwise false with reason: no version header, or truncated.
bool checkEncodedStart(const unsigned char* stored, std::size_t size, std::size_t least,
                       std::string& reason);

// Writes the first bytes of a new encoded file (kCiphertextOffset of them) to start: the version
// header and a fresh random nonce. Returns the nonce. Only once a GcmCipher has opened, which
// sets libgcrypt up.
const unsigned char* writeFreshStart(unsigned char* start) noexcept;

// One libgcrypt cipher handle with its key set; closing it wipes the key schedule.
class GcmCipher final {
public:
    GcmCipher() = default;
    GcmCipher(const GcmCipher&) = delete;
    GcmCipher& operator=(const GcmCipher&) = delete;
    ~GcmCipher();

    // Opens the handle with the ZORRTCRYPTO_KEY_SIZE bytes at key. False with reason set.
    bool open(const unsigned char* key, std::string& reason);

    // Resets out and fills it with the encoded file of the size bytes at clear. False with
    // reason set and out empty.
    bool encode(const unsigned char* clear, std::size_t size, ZorByteArray& out,
                std::string& reason);

    // Resets out and decrypts the encoded file of size bytes at stored into it. Clear bytes are
    // released only after the tag has been verified: on any failure out is wiped and empty,
    // and reason is set.
    bool decode(const unsigned char* stored, std::size_t size, ZorByteArray& out,
                std::string& reason);

    // The same format piece by piece, for files too large to hold whole: startPieces with the
    // nonce, then any number of pieces in order (in == out is fine), then the tag. Each false
    // result comes with reason set.
    bool startPieces(const unsigned char* nonce, std::string& reason);
    bool encryptPiece(const unsigned char* in, unsigned char* out, std::size_t size,
                      std::string& reason);
    bool decryptPiece(const unsigned char* in, unsigned char* out, std::size_t size,
                      std::string& reason);
    bool writeTag(unsigned char* tag, std::string& reason);
    // True when tag is the tag of every piece decrypted since startPieces.
    bool checkTag(const unsigned char* tag, std::string& reason);

private:
    // False with the reason when setUp failed or never ran.
    bool isSetUp(std::string& reason) const;
    // Readies the handle for one message with nonce, the header as associated data.
    gcry_error_t start(const unsigned char* nonce);

    gcry_cipher_hd_t handle_ = nullptr;
};

}  // namespace zorrtcrypto

#endif  // ZORRTCRYPTO_GCM_CIPHER_H
