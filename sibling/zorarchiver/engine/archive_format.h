// What a format gives the library's exported functions: a reader of its archives, the names of
// its compression methods, and the decoders it runs on. formats/formats.cpp lists the formats,
// so a new one changes no exported function.
#ifndef ZORARCHIVER_ARCHIVE_FORMAT_H
#define ZORARCHIVER_ARCHIVE_FORMAT_H

#include "destination.h"

#include <cstdint>
#include <string>

namespace zorarchiver {

class ArchiveReader;

struct ArchiveFormat {
    const char* name;  // "zip"
    // A new reader writing as options say, owned by the caller; null when out of memory.
    ArchiveReader* (*newReader)(const DestinationOptions& options);
    // A compression method's name for listings ("deflate", "method 42").
    std::string (*methodName)(std::uint16_t method);
    // The libraries its data is decoded with and their versions, one per line.
    const char* (*decoderVersions)();
};

// The format called name; null when the library reads none of that name.
const ArchiveFormat* formatNamed(const char* name);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ARCHIVE_FORMAT_H
