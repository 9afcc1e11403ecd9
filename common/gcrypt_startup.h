// The one-time set-up of libgcrypt that zorrtcrypto and zorarchiver share: each calls it once,
// with its own channels, and whichever comes first in a process sets libgcrypt up.
#ifndef ZOR_COMMON_GCRYPT_STARTUP_H
#define ZOR_COMMON_GCRYPT_STARTUP_H

#include "library_channels.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace zorcommon {
namespace detail {

// libgcrypt writes its log to standard error by default, which would bypass the handlers: notes
// (on Windows, one about disk statistics whenever it first gathers randomness) are dropped, and
// warnings and errors reach the error handler like every other failure of the library.
inline void routeGcryptLog(void* channels, int level, const char* format, va_list args)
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
    static_cast<const LibraryChannels*>(channels)->error("libgcrypt: " + line);
}

}  // namespace detail

// Checks the version and, unless the application or the other library already did, sets
// libgcrypt up; false after a message on channels when it is too old for library. Call once.
inline bool setUpGcrypt(const LibraryChannels& channels, const char* library)
{
    // Whoever set libgcrypt up first keeps its settings; only the version is checked then.
    const bool alreadyDone = gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) != 0;
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
        channels.error(std::string("libgcrypt ") + gcry_check_version(nullptr) +
                       " is older than version " + GCRYPT_VERSION + " that " + library + " needs");
        return false;
    }
    if (alreadyDone)
        return true;
    // Keys live in ordinary memory that the libraries wipe themselves, so libgcrypt's secure
    // memory pool (and its warnings) is not needed.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_set_log_handler(detail::routeGcryptLog,
                         const_cast<void*>(static_cast<const void*>(&channels)));
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
}

}  // namespace zorcommon

#endif  // ZOR_COMMON_GCRYPT_STARTUP_H
