// The layout of a zip as libarchive's seekable reader will walk it: its central directory and
// the local header of every entry, checked for entries whose data overlap (the zip bomb that
// lets one stretch of compressed data expand once per entry) before anything is extracted.
#ifndef ZORARCHIVER_ZIP_LAYOUT_H
#define ZORARCHIVER_ZIP_LAYOUT_H

#include <zorarchiver.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorarchiver {

struct ZipLayout {
    // Non-empty: the archive must be refused whole, before anything is written.
    std::string refusal;
    // One error message each, without the "zorarchiver: ARCHIVE: " prefix; extraction goes on
    // and its result is non-zero.
    std::vector<std::string> damage;
};

// Reads size bytes at offset into into; false when they cannot all be read.
typedef std::function<bool(std::uint64_t offset, void* into, std::size_t size)> ReadAt;

// Checks the layout of an archive of archiveSize bytes, read only through readAt. A central
// directory that cannot be found or parsed gives an empty layout: libarchive then reports the
// damage in its own words. Only entries proven to overlap make a refusal.
ZipLayout checkZipLayout(std::uint64_t archiveSize, const ReadAt& readAt);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_LAYOUT_H
