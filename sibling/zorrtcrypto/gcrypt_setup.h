// One-time set-up of libgcrypt for the whole process.
#ifndef ZORRTCRYPTO_GCRYPT_SETUP_H
#define ZORRTCRYPTO_GCRYPT_SETUP_H

namespace zorrtcrypto {

// True when libgcrypt is initialised and usable. The first call initialises it, unless the
// application already has; later calls only return the outcome. Thread-safe.
bool gcryptReady() noexcept;

}  // namespace zorrtcrypto

#endif  // ZORRTCRYPTO_GCRYPT_SETUP_H
