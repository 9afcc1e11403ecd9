// The zip format as the library's exported functions see it, and its reader with chosen
// destination options, for the tests of the fallbacks that older kernels and other file systems
// get.
#ifndef ZORARCHIVER_ZIP_READER_H
#define ZORARCHIVER_ZIP_READER_H

#include "destination.h"

#include <zorarchiver.h>

namespace zorarchiver {

struct ArchiveFormat;

const ArchiveFormat& zipFormat();

// As getZipReader, owned by the caller.
ZorArchReader* makeZipReader(const DestinationOptions& options);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_READER_H
