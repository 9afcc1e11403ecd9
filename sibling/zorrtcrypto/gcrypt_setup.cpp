#include "gcrypt_setup.h"

#include "handlers.h"

#include <gcrypt.h>

#include <mutex>
#include <string>

namespace zorrtcrypto {
namespace {

bool initialise()
{
    // An application that set libgcrypt up itself keeps its own settings; only the version is
    // checked then.
    bool alreadyDone = gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) != 0;
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
        reportError(std::string("libgcrypt ") + gcry_check_version(nullptr) +
                    " is older than version " + GCRYPT_VERSION + " that zorrtcrypto needs");
        return false;
    }
    if (alreadyDone)
        return true;
    // Keys live in ordinary memory that this library wipes itself, so libgcrypt's secure memory
    // pool (and its warnings) is not needed.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
}

}  // namespace

bool gcryptReady() noexcept
{
    static std::once_flag once;
    static bool ready = false;
    try {
        std::call_once(once, [] { ready = initialise(); });
    } catch (...) {
        return false;
    }
    return ready;
}

}  // namespace zorrtcrypto
