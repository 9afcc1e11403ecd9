/*
 * Makes and destroys the contexts that carry a key to the coding functions, and writes new key
 * files. Contexts start in newContext with hasKey false, and the flag is set only once the key
 * bytes are in place, so other code can rely on it. Failures, including exceptions from the key
 * file functions, end as one error message and a null or false result.
 */
#include "context.h"

#include "handlers.h"
#include "key_file.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// A new context, or null after a message when memory runs out.
ZorContext* newContext()
{
    ZorContext* context = new (std::nothrow) ZorContext;
    if (context == nullptr)
        zorrtcrypto::channels().error("cannot make a context: out of memory");
    return context;
}

}  // namespace

ZorContext* zorrtcryptoContextFromKey(const unsigned char* key)
{
    if (key == nullptr) {
        zorrtcrypto::channels().error("cannot make a context: no key was given");
        return nullptr;
    }
    ZorContext* context = newContext();
    if (context == nullptr)
        return nullptr;
    // The size is that of the whole array member, 32 bytes, so the caller's buffer must hold that
    // many.
    std::memcpy(context->key, key, sizeof context->key);
    context->hasKey = true;
    return context;
}

ZorContext* zorrtcryptoContextFromKeyFile(const char* path)
{
    ZorContext* context = newContext();
    if (context == nullptr)
        return nullptr;
    std::string message;
    bool read = false;
    try {
        read = zorrtcrypto::readKeyFile(path, context->key, message);
    } catch (...) {
        message = "cannot read key file: out of memory";
    }
    if (!read) {
        zorrtcrypto::channels().error(message);
        // The destructor also wipes any key bytes stored before the read failed.
        delete context;
        return nullptr;
    }
    context->hasKey = true;
    return context;
}

ZorContext* zorrtcryptoContextWithoutKey() { return newContext(); }

void zorrtcryptoDestroyContext(ZorContext* context) { delete context; }

bool zorrtcryptoWriteKeyFile(const char* path)
{
    std::string message;
    bool written = false;
    try {
        written = zorrtcrypto::writeKeyFile(path, message);
    } catch (...) {
        message = "cannot write key file: out of memory";
    }
    if (!written)
        zorrtcrypto::channels().error(message);
    return written;
}
