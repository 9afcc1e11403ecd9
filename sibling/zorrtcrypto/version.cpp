// The version of libgcrypt as loaded, for a bug report.
#include "gcrypt_setup.h"

#include <zorrtcrypto.h>

#include <gcrypt.h>

const char* zorrtcryptoLibgcryptVersion()
{
    // Asking libgcrypt anything initialises it, so the library's own set-up comes first.
    zorrtcrypto::gcryptReady();
    return gcry_check_version(nullptr);
}
