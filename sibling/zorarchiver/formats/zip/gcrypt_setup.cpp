#include "gcrypt_setup.h"

#include "channels.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace zorarchiver {
namespace {

// libgcrypt logs to standard error by default, past the handlers: its notes are dropped, and
// its warnings and errors reach the error handler like every other failure of this library.
void routeLog(void*, int level, const char* format, va_list args)
{
    if (level < GCRY_LOG_WARN || level == GCRY_LOG_DEBUG)
        return;
    char text[512];
    const int length = std::vsnprintf(text, sizeof text, format, args);
    if (length <= 0)
        return;
    std::string line(text,
                     std::min<std::size_t>(static_cast<std::size_t>(length), sizeof text - 1));
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    channels().error("libgcrypt: " + line);
}

bool initialise()
{
    // Whoever set libgcrypt up first keeps its settings; only the version is checked then.
    const bool alreadyDone = gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) != 0;
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
        channels().error(std::string("libgcrypt ") + gcry_check_version(nullptr) +
                         " is older than version " + GCRYPT_VERSION + " that zorarchiver needs");
        return false;
    }
    if (alreadyDone)
        return true;
    // Keys live in ordinary memory that the decryptions wipe themselves, so the secure memory
    // pool (and its warnings) is not needed.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_set_log_handler(routeLog, nullptr);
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

}  // namespace zorarchiver
