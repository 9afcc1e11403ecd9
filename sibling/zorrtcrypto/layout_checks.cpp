// Pins the layouts that other libraries read directly: zorrt's readers read ZorTransform's members
// and build TransformNote records with their own copies of these declarations.
#include "zorrt.h"
#include "zorrtcrypto.h"

#include <cstddef>

#if defined(__GNUC__)
#  pragma GCC diagnostic push
// ZorTransform is polymorphic, so offsetof is only conditionally supported; GCC and Clang give
// the member positions of the Itanium ABI, which are what other libraries rely on.
#  pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif

static_assert(sizeof(void*) != 8 || (offsetof(ZorTransform, emptyInputAllowed) == 8 &&
                                     offsetof(ZorTransform, emptyOutputAllowed) == 9 &&
                                     offsetof(ZorTransform, name) == 16 &&
                                     sizeof(ZorTransform) == 24),
              "ZorTransform: table pointer, emptyInputAllowed, emptyOutputAllowed, name");

static_assert(sizeof(void*) != 8 || (offsetof(ZorByteArray, data) == 8 &&
                                     offsetof(ZorByteArray, size) == 16 &&
                                     offsetof(ZorByteArray, reserved) == 24 &&
                                     offsetof(ZorByteArray, owns) == 32 &&
                                     sizeof(ZorByteArray) == 40),
              "ZorByteArray: table pointer, data, size, reserved, owns");

#if defined(__GNUC__)
#  pragma GCC diagnostic pop
#endif

static_assert(sizeof(void*) != 8 || (offsetof(TransformNote, flag) == 0 &&
                                     offsetof(TransformNote, text) == 8 &&
                                     offsetof(TransformNote, ownsText) == 16 &&
                                     sizeof(TransformNote) == 24),
              "TransformNote: flag, text, ownsText");
