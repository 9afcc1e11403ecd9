// The operating system calls of libvq; a port supplies its own platform_<name>.cpp.
#ifndef LIBVQ_PLATFORM_H
#define LIBVQ_PLATFORM_H

#include <cstddef>
#include <string>

namespace vq {

// The directory for temporary files, ending in a separator: TMPDIR if set and non-empty, else
// the system's (/tmp, or the user's temporary folder on Windows). Empty when there is none that
// the caller's narrow names can spell.
std::string temporaryDirectory();

// Fills data with size bytes from the system's cryptographic random source.
bool fillRandom(unsigned char* data, size_t size);

enum class CreateResult { Created, Exists, Failed };

// Creates path as a new empty file that only its owner may read and write, refusing to follow
// or reuse anything already there.
CreateResult createPrivateFile(const std::string& path);

// True when the user's interface is in Japanese; asked only when no locale variable is set.
bool userInterfaceIsJapanese();

}  // namespace vq

#endif  // LIBVQ_PLATFORM_H
