/*
 * Runs libgcrypt's set-up once and keeps the outcome; an attempt that throws gives false, and the
 * next call tries again.
 */
#include "gcrypt_setup.h"

#include "channels.h"

#include <gcrypt_startup.h>

#include <mutex>

namespace zorarchiver {

bool gcryptReady() noexcept
{
    static std::once_flag once;
    static bool ready = false;
    try {
        std::call_once(once, [] { ready = zorcommon::setUpGcrypt(channels(), "zorarchiver"); });
    } catch (...) {
        return false;
    }
    return ready;
}

}  // namespace zorarchiver
