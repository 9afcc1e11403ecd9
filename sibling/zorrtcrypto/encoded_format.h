// The layout of an encoded file: version header, nonce, ciphertext, tag.
#ifndef ZORRTCRYPTO_ENCODED_FORMAT_H
#define ZORRTCRYPTO_ENCODED_FORMAT_H

#include <cstddef>

namespace zorrtcrypto {

// The 23 bytes every encoded file begins with (zorrt's version header); authenticated as
// associated data, so a changed header fails like a changed ciphertext.
constexpr char kVersionHeader[] = "V1KPB4000QOL1000TRX1000";
constexpr std::size_t kHeaderSize = sizeof kVersionHeader - 1;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kNonceOffset = kHeaderSize;
constexpr std::size_t kCiphertextOffset = kNonceOffset + kNonceSize;
// Bytes an encoded file holds beyond its clear text.
constexpr std::size_t kOverhead = kHeaderSize + kNonceSize + kTagSize;

constexpr const char* kCipherName = "AES-256-GCM";

static_assert(kHeaderSize == 23 && kOverhead == 51, "the encoded format is fixed");

}  // namespace zorrtcrypto

#endif  // ZORRTCRYPTO_ENCODED_FORMAT_H
