// The versions of what zorarchiver decodes with, for bug reports.
#include <zorarchiver.h>

#include "decoder.h"

#include <gcrypt.h>

#include <string>

// Builds the newline-separated text once, on the first call, and keeps it in a static, so callers
// must not free the returned pointer.
const char* zorarchiverDecoderVersions()
{
    static const std::string versions = [] {
        std::string text = zorarchiver::deflateLibrary() + "\n" + zorarchiver::bzip2Library() +
                           "\n" + zorarchiver::lzmaLibrary() + "\n" + zorarchiver::zstdLibrary();
        // Null asks libgcrypt for its version string without demanding a minimum.
        text += std::string("\nlibgcrypt ") + gcry_check_version(nullptr);
        return text;
    }();
    return versions.c_str();
}
