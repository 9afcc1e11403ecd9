// AES-256-GCM encoding and decoding of whole encoded files, on libgcrypt.
#ifndef ZORRTCRYPTO_GCM_CIPHER_H
#define ZORRTCRYPTO_GCM_CIPHER_H

#include <gcrypt.h>

#include <cstddef>
#include <string>

class ZorByteArray;

namespace zorrtcrypto {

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

private:
    // Readies the handle for one message with nonce, the header as associated data.
    gcry_error_t start(const unsigned char* nonce);

    gcry_cipher_hd_t handle_ = nullptr;
};

}  // namespace zorrtcrypto

#endif  // ZORRTCRYPTO_GCM_CIPHER_H
