// The few operating-system calls of the crypto library, so that a Windows build swaps one file.
#ifndef ZORRTCRYPTO_PLATFORM_H
#define ZORRTCRYPTO_PLATFORM_H

#include <system_error.h>

#include <cstddef>
#include <string>

namespace zorrtcrypto::platform {

enum class FileFailureKind {
    None,
    BadName,         // the path cannot be spelt in the system's code page
    System,          // the system refused: `system` says why
    NotRegularFile,  // a folder, a pipe, a device
    Exists,          // something already stands at the path
    NotWritten,      // the data did not all reach the file, and the system said nothing
};

// Why a key file could not be read or made.
using FileFailure = zorcommon::Failure<FileFailureKind>;

// Overwrites n bytes at p with zeros; never removed by the optimiser.
void wipe(void* p, std::size_t n) noexcept;

// Reads up to capacity bytes from the start of the regular file at path into buffer, without a
// stream buffer of its own (so no copy of a key stays behind).
FileFailure readFileStart(const char* path, unsigned char* buffer, std::size_t capacity,
                          std::size_t& length);

// Creates path, which must not exist (a symbolic link counts as existing), readable and writable
// by its owner only, and writes n bytes to it. On failure a partial file is removed.
FileFailure createPrivateFile(const char* path, const unsigned char* bytes, std::size_t n);

// Asks for huge pages on the 2 MiB-aligned interior of a buffer of 4 MiB or more, before its
// first touch: faulting in fresh memory page by page costs more than filling it.
void adviseLargeBuffer(void* data, std::size_t size) noexcept;

}  // namespace zorrtcrypto::platform

#endif  // ZORRTCRYPTO_PLATFORM_H
