// The definition of the opaque ZorContext: a key, or none.
#ifndef ZORRTCRYPTO_CONTEXT_H
#define ZORRTCRYPTO_CONTEXT_H

#include "platform.h"
#include "zorrtcrypto.h"

// Made and destroyed only by this library's functions; the key is wiped on destruction.
struct ZorContext {
    ZorContext() = default;
    ZorContext(const ZorContext&) = delete;
    ZorContext& operator=(const ZorContext&) = delete;
    ~ZorContext() { zorrtcrypto::platform::wipe(key, sizeof key); }

    bool hasKey = false;
    unsigned char key[ZORRTCRYPTO_KEY_SIZE] = {};
};

#endif  // ZORRTCRYPTO_CONTEXT_H
