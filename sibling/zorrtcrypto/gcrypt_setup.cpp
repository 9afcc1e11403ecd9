/*
 * Runs the shared libgcrypt set-up once and keeps its result, failure included.
 */
#include "gcrypt_setup.h"

#include "handlers.h"

#include <gcrypt_startup.h>

#include <mutex>

namespace zorrtcrypto {

bool gcryptReady() noexcept
{
    static std::once_flag once;
    static bool ready = false;
    try {
        std::call_once(once, [] { ready = zorcommon::setUpGcrypt(channels(), "zorrtcrypto"); });
    } catch (...) {
        // A throw leaves the flag unset, so the next call tries again.
        return false;
    }
    return ready;
}

}  // namespace zorrtcrypto
