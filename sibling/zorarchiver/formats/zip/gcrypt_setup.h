// One-time set-up of libgcrypt, which the decryption of zip entries runs on.
#ifndef ZORARCHIVER_GCRYPT_SETUP_H
#define ZORARCHIVER_GCRYPT_SETUP_H

namespace zorarchiver {

// True when libgcrypt is initialised and usable. The first call initialises it, unless the
// application (or zorrtcrypto in the same process) already has; later calls only return the
// outcome. Thread-safe.
bool gcryptReady() noexcept;

}  // namespace zorarchiver

#endif  // ZORARCHIVER_GCRYPT_SETUP_H
