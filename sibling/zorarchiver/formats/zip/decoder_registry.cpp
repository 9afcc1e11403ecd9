// Which methods have a decoder: a new method is one row.
#include "decoder.h"
#include "zip_data.h"
#include "zip_layout.h"

namespace zorarchiver {
namespace {

struct Registration {
    std::uint16_t method;
    std::unique_ptr<Decoder> (*make)();
};

// Stored data has no row, since it needs no decoding; supportedMethod accepts it separately. Both
// Zstandard numbers share one decoder.
const Registration kDecoders[] = {
    {zip::kMethodDeflated, makeDeflateDecoder},
    {zip::kMethodDeflate64, makeDeflate64Decoder},
    {zip::kMethodBzip2, makeBzip2Decoder},
    {zip::kMethodLzma, makeLzmaDecoder},
    {zip::kMethodZstdOld, makeZstdDecoder},
    {zip::kMethodZstd, makeZstdDecoder},
    {zip::kMethodXz, makeXzDecoder},
};

const Registration* registrationOf(std::uint16_t method)
{
    // The first match wins, so a second row for the same method would never be reached.
    for (const Registration& registration : kDecoders)
        if (registration.method == method)
            return &registration;
    return nullptr;
}

}  // namespace

std::unique_ptr<Decoder> makeDecoder(std::uint16_t method)
{
    const Registration* registration = registrationOf(method);
    // Null means either stored or unknown; supportedMethod tells the two apart.
    return registration != nullptr ? registration->make() : nullptr;
}

bool supportedMethod(std::uint16_t method)
{
    return method == zip::kMethodStored || registrationOf(method) != nullptr;
}

}  // namespace zorarchiver
