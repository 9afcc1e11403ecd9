/*
 * Stands in for the crypto library: getClearTransform makes transforms that return preset output
 * instead of decoding, and counts their making, use and deletion. Tests steer it through the
 * shared behaviour and read the shared record afterwards. The handler setters drop the handler and
 * only log their call. The call log that all the fakes write to is defined here too.
 */
#include "fake_crypto.h"

#include "call_log.h"

#include <zorrt.h>

#include <cstring>

namespace fakes {

std::vector<std::string>& callLog()
{
    // Never destroyed: zorrt still calls the fakes while the process exits.
    static auto* const log = new std::vector<std::string>;
    return *log;
}

TransformBehaviour& transformBehaviour()
{
    static TransformBehaviour behaviour;
    return behaviour;
}

CryptoRecord& cryptoRecord()
{
    static CryptoRecord record;
    return record;
}

std::function<void()>& cryptoSetterHook()
{
    static std::function<void()> hook;
    return hook;
}

// Leaves the call log alone, so its entries add up across resets.
void resetCrypto()
{
    transformBehaviour() = TransformBehaviour();
    cryptoRecord() = CryptoRecord();
    cryptoSetterHook() = nullptr;
}

namespace {

class FakeTransform final : public ZorTransform {
public:
    FakeTransform()
    {
        // Copied when the transform is made, so these flags must be set before getClearTransform;
        // output, note and result are looked up later, in apply.
        emptyInputAllowed = transformBehaviour().emptyInputAllowed;
        emptyOutputAllowed = transformBehaviour().emptyOutputAllowed;
        name = "fake-cipher";
        ++cryptoRecord().made;
    }
    ~FakeTransform() override { ++cryptoRecord().deleted; }

    bool encode(ZorByteArray*, ZorByteArray*, TransformNote*) override { return false; }
    std::uint64_t overhead() const override { return 0; }

    bool apply(ZorByteArray* in, ZorByteArray* out, TransformNote* note) override
    {
        const TransformBehaviour& behaviour = transformBehaviour();
        ++cryptoRecord().applied;
        cryptoRecord().lastInput.assign(reinterpret_cast<const char*>(in->getData()),
                                        static_cast<std::size_t>(in->getSize()));
        if (!behaviour.output.empty())
            std::memcpy(out->allocate(behaviour.output.size()), behaviour.output.data(),
                        behaviour.output.size());
        if (!behaviour.noteText.empty()) {
            // One byte more than the text for its terminator: a 6-character note takes 7.
            note->text = new char[behaviour.noteText.size() + 1];
            std::strcpy(note->text, behaviour.noteText.c_str());
            note->ownsText = 1;
        }
        return behaviour.applyResult;
    }
};

void logSetter(const char* name)
{
    // Logged before the hook runs, so the hook finds this setter as the newest entry.
    callLog().push_back(name);
    if (cryptoSetterHook())
        cryptoSetterHook()();
}

}  // namespace
}  // namespace fakes

ZorTransform* getClearTransform(ZorContext* context, int mode)
{
    // Recorded before the null case, so a request that yields no transform still shows its
    // arguments.
    fakes::cryptoRecord().context = context;
    fakes::cryptoRecord().mode = mode;
    if (fakes::transformBehaviour().returnNull)
        return nullptr;
    return new fakes::FakeTransform();
}

void set_zorrtcrypto_error_handler(const boost::function1<int, const char*>&)
{
    fakes::logSetter("crypto error");
}

void set_zorrtcrypto_output_handler(const boost::function1<int, const char*>&)
{
    fakes::logSetter("crypto output");
}
