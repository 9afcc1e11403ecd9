#include "context.h"
#include "encoded_format.h"
#include "gcm_cipher.h"
#include "handlers.h"
#include "zorrt.h"
#include "zorrtcrypto.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace zorrtcrypto {
namespace {

// Reports reason and, when there is a note, leaves an owned copy of it there (released by the
// note's builder with array delete).
void fail(TransformNote* note, const std::string& reason)
{
    channels().error(reason);
    if (note == nullptr)
        return;
    char* text = new (std::nothrow) char[reason.size() + 1];
    if (text == nullptr)
        return;
    std::memcpy(text, reason.c_str(), reason.size() + 1);
    if (note->ownsText == 1)
        delete[] note->text;
    note->text = text;
    note->ownsText = 1;
}

void setFlags(ZorTransform& transform, const char* name)
{
    transform.name = name;
    // An encoded file is never empty (it holds at least its header, nonce and tag); an encoded
    // empty clear text is legitimate.
    transform.emptyInputAllowed = false;
    transform.emptyOutputAllowed = true;
}

// Mode 0: AES-256-GCM with the context's key, which lives only in the cipher handle.
class AesGcmTransform final : public ZorTransform {
public:
    AesGcmTransform() { setFlags(*this, kCipherName); }

    bool open(const unsigned char* key, std::string& reason) { return cipher_.open(key, reason); }

    bool encode(ZorByteArray* in, ZorByteArray* out, TransformNote* note) override
    {
        return run(in, out, note, &GcmCipher::encode);
    }

    bool apply(ZorByteArray* in, ZorByteArray* out, TransformNote* note) override
    {
        return run(in, out, note, &GcmCipher::decode);
    }

    std::uint64_t overhead() const override { return kOverhead; }

private:
    using Step = bool (GcmCipher::*)(const unsigned char*, std::size_t, ZorByteArray&,
                                     std::string&);

    bool run(ZorByteArray* in, ZorByteArray* out, TransformNote* note, Step step)
    {
        if (out == nullptr) {
            fail(note, "no output array was given");
            return false;
        }
        if (in == nullptr) {
            out->reset();
            fail(note, "no input array was given");
            return false;
        }
        std::string reason;
        try {
            if ((cipher_.*step)(in->getData(), static_cast<std::size_t>(in->getSize()), *out,
                                reason))
                return true;
        } catch (const std::bad_alloc&) {
            reason = "out of memory";
        }
        fail(note, reason);
        return false;
    }

    GcmCipher cipher_;
};

// Stands in for a transform that cannot work (no key, unknown mode, cipher not available): every
// call fails with the same reason, so stored bytes are never passed off as decoded.
class FailingTransform final : public ZorTransform {
public:
    FailingTransform(const char* name, std::string reason) : reason_(std::move(reason))
    {
        setFlags(*this, name);
    }

    bool encode(ZorByteArray*, ZorByteArray* out, TransformNote* note) override
    {
        return refuse(out, note, "cannot encode: ");
    }

    bool apply(ZorByteArray*, ZorByteArray* out, TransformNote* note) override
    {
        return refuse(out, note, "cannot decode: ");
    }

    std::uint64_t overhead() const override { return kOverhead; }

private:
    bool refuse(ZorByteArray* out, TransformNote* note, const char* what)
    {
        if (out != nullptr)
            out->reset();
        fail(note, what + reason_);
        return false;
    }

    std::string reason_;
};

}  // namespace
}  // namespace zorrtcrypto

ZorTransform* getClearTransform(ZorContext* context, int mode)
{
    using namespace zorrtcrypto;
    if (mode != 0)
        return new FailingTransform(
            "unknown mode", "unknown mode " + std::to_string(mode) + " (only mode 0 is supported)");
    if (context == nullptr)
        return new FailingTransform(kCipherName, "no key was given (no context)");
    if (!context->hasKey)
        return new FailingTransform(kCipherName, "no key was given (the context has no key)");
    auto* transform = new AesGcmTransform;
    std::string reason;
    if (transform->open(context->key, reason))
        return transform;
    delete transform;
    return new FailingTransform(kCipherName, reason);
}

bool zorrtcryptoEncode(ZorContext& context, const unsigned char* clear, std::size_t size,
                       ZorByteArray& out)
{
    using namespace zorrtcrypto;
    out.reset();
    if (clear == nullptr && size != 0) {
        channels().error("cannot encode: no clear text was given");
        return false;
    }
    if (!context.hasKey) {
        channels().error("cannot encode: no key was given (the context has no key)");
        return false;
    }
    std::string reason;
    try {
        GcmCipher cipher;
        if (cipher.open(context.key, reason) && cipher.encode(clear, size, out, reason))
            return true;
    } catch (const std::bad_alloc&) {
        reason = "cannot encode: out of memory";
    }
    channels().error(reason);
    return false;
}
