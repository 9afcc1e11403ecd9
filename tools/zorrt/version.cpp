#include "version.h"

#include "platform/loaded_libraries.h"

#include <zorarchiver.h>
#include <zorrtcrypto.h>

#include <vector>

namespace zorrt_tool {
namespace {

// A library swapped in by LD_LIBRARY_PATH shows as itself: the version is read from the file
// actually loaded, not from the tool's build.
std::string loadedLine(const std::string& library, const std::vector<std::string>& objects)
{
    for (const std::string& object : objects) {
        const std::string real = platform::realPath(object);
        std::string version;
        if (platform::isLibrary(real, library, version))
            return library + " " + version + " (" + real + ")\n";
    }
    return library + " not loaded\n";
}

}  // namespace

std::string versionReport()
{
    const std::vector<std::string> objects = platform::loadedObjects();
    std::string text = "zorrt " ZORRT_TOOL_VERSION "\n";
    for (const char* library : {"libzorrt", "libvq", "libzorrtcrypto", "libzorarchiver"})
        text += loadedLine(library, objects);
    const std::string decoders = zorarchiverDecoderVersions();
    text += decoders + "\n";
    // One process loads one libgcrypt: named once, whichever library says it.
    if (decoders.find("libgcrypt ") == std::string::npos)
        text += std::string("libgcrypt ") + zorrtcryptoLibgcryptVersion() + "\n";
    return text;
}

}  // namespace zorrt_tool
