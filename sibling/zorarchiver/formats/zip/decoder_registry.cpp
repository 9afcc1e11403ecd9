// Which methods have a decoder: a new method is one row.
#include "decoder.h"
#include "zip_data.h"

namespace zorarchiver {
namespace {

struct Registration {
    std::uint16_t method;
    std::unique_ptr<Decoder> (*make)();
};

const Registration kDecoders[] = {
    {method::kDeflate, makeDeflateDecoder}, {method::kDeflate64, makeDeflate64Decoder},
    {method::kBzip2, makeBzip2Decoder},     {method::kLzma, makeLzmaDecoder},
    {method::kOldZstd, makeZstdDecoder},    {method::kZstd, makeZstdDecoder},
    {method::kXz, makeXzDecoder},
};

const Registration* registrationOf(std::uint16_t method)
{
    for (const Registration& registration : kDecoders)
        if (registration.method == method)
            return &registration;
    return nullptr;
}

}  // namespace

std::unique_ptr<Decoder> makeDecoder(std::uint16_t method)
{
    const Registration* registration = registrationOf(method);
    return registration != nullptr ? registration->make() : nullptr;
}

bool supportedMethod(std::uint16_t method)
{
    return method == method::kStored || registrationOf(method) != nullptr;
}

}  // namespace zorarchiver
