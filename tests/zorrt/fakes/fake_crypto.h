// A crypto library whose transform does what a test tells it and counts what happens to it.
#ifndef ZORRT_TESTS_FAKES_FAKE_CRYPTO_H
#define ZORRT_TESTS_FAKES_FAKE_CRYPTO_H

#include <zorrtcrypto.h>

#include <functional>
#include <string>

struct ZorContext {
    int tag = 0;
};

namespace fakes {

struct TransformBehaviour {
    bool returnNull = false;  // getClearTransform yields no transform
    bool applyResult = true;
    std::string output = "clear bytes";
    bool emptyInputAllowed = false;
    bool emptyOutputAllowed = false;
    std::string noteText;  // set as an owned note text when not empty
};

struct CryptoRecord {
    int made = 0;
    int applied = 0;
    int deleted = 0;
    ZorContext* context = nullptr;
    int mode = 0;
    std::string lastInput;
};

TransformBehaviour& transformBehaviour();
CryptoRecord& cryptoRecord();
// Runs inside each crypto setter, after it logged itself.
std::function<void()>& cryptoSetterHook();
void resetCrypto();

}  // namespace fakes

#endif
