// Builds the one view of a zip: the end records, the central directory, each record checked
// against its local header, and the exact span of every entry's data.
#ifndef ZORARCHIVER_ZIP_DIRECTORY_H
#define ZORARCHIVER_ZIP_DIRECTORY_H

#include "zip_view.h"

#include <cstdint>

namespace zorarchiver {

// Builds the view of an archive of archiveSize bytes, read only through readAt. An archive
// without a central directory (cut short, or never finished) is damaged; what a walk of its
// local headers recovers is listed, and only what the walk knows the type of is extracted.
ZipDirectory readZipDirectory(std::uint64_t archiveSize, const ReadAt& readAt);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_DIRECTORY_H
