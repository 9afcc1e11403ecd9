// The versions of what zip entries are decoded with, for bug reports.
#include "decoder.h"

#include <gcrypt.h>

#include <string>

namespace zorarchiver {

const char* decoderVersions()
{
    static const std::string versions = [] {
        std::string text =
            deflateLibrary() + "\n" + bzip2Library() + "\n" + lzmaLibrary() + "\n" + zstdLibrary();
        text += std::string("\nlibgcrypt ") + gcry_check_version(nullptr);
        return text;
    }();
    return versions.c_str();
}

}  // namespace zorarchiver
