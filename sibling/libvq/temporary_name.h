// Names of new private temporary files.
#ifndef LIBVQ_TEMPORARY_NAME_H
#define LIBVQ_TEMPORARY_NAME_H

#include <cstddef>

namespace vq {

// Creates a new empty owner-only file in the temporary directory and writes its name into
// buffer (size bytes). False, with nothing created, when the name would not fit or no file
// could be made.
bool createTemporaryFile(char* buffer, size_t size);

}  // namespace vq

#endif  // LIBVQ_TEMPORARY_NAME_H
