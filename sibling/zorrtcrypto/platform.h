// The few operating-system calls of the crypto library, so that a Windows build swaps one file.
#ifndef ZORRTCRYPTO_PLATFORM_H
#define ZORRTCRYPTO_PLATFORM_H

#include <cstddef>
#include <string>

namespace zorrtcrypto::platform {

// Overwrites n bytes at p with zeros; never removed by the optimiser.
void wipe(void* p, std::size_t n) noexcept;

// Reads up to capacity bytes from the start of the regular file at path into buffer, without a
// stream buffer of its own (so no copy of a key stays behind). False with reason set.
bool readFileStart(const char* path, unsigned char* buffer, std::size_t capacity,
                   std::size_t& length, std::string& reason);

// Creates path, which must not exist (a symbolic link counts as existing), readable and writable
// by its owner only, and writes n bytes to it. False with reason set; a partial file is removed.
bool createPrivateFile(const char* path, const unsigned char* bytes, std::size_t n,
                       std::string& reason);

// Asks for huge pages on the 2 MiB-aligned interior of a buffer of 4 MiB or more, before its
// first touch: faulting in fresh memory page by page costs more than filling it.
void adviseLargeBuffer(void* data, std::size_t size) noexcept;

}  // namespace zorrtcrypto::platform

#endif  // ZORRTCRYPTO_PLATFORM_H
