// The versions of what zorarchiver decodes with, for bug reports.
#include <zorarchiver.h>

#include "decoder.h"

#if ZORARCHIVER_DECRYPTS
#  include <gcrypt.h>
#endif

#include <string>

const char* zorarchiverDecoderVersions()
{
    static const std::string versions = [] {
        std::string text = zorarchiver::deflateLibrary() + "\n" + zorarchiver::bzip2Library() +
                           "\n" + zorarchiver::lzmaLibrary() + "\n" + zorarchiver::zstdLibrary();
#if ZORARCHIVER_DECRYPTS
        text += std::string("\nlibgcrypt ") + gcry_check_version(nullptr);
#endif
        return text;
    }();
    return versions.c_str();
}
