// The operating system calls of libvq; a port replaces platform_posix.cpp only.
#ifndef LIBVQ_PLATFORM_H
#define LIBVQ_PLATFORM_H

#include <cstddef>
#include <string>

namespace vq {

// The directory for temporary files: TMPDIR if set and non-empty, else /tmp.
std::string temporaryDirectory();

// Fills data with size bytes from the system's cryptographic random source.
bool fillRandom(unsigned char* data, size_t size);

enum class CreateResult { Created, Exists, Failed };

// Creates path as a new empty file that only its owner may read and write, refusing to follow
// or reuse anything already there.
CreateResult createPrivateFile(const std::string& path);

}  // namespace vq

#endif  // LIBVQ_PLATFORM_H
