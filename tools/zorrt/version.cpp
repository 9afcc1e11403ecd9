#include "version.h"

#include "platform.h"

#include <zorarchiver.h>
#include <zorrtcrypto.h>

#include <vector>

namespace zorrt_tool {
namespace {

std::string baseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A library swapped in by LD_LIBRARY_PATH shows as itself: the version is read from the name
// of the file actually loaded (libvq.so.1 -> libvq.so.1.0.0), not from the tool's build.
std::string loadedLine(const std::string& library, const std::vector<std::string>& objects)
{
    const std::string prefix = library + ".so";
    for (const std::string& object : objects) {
        if (baseName(object).rfind(prefix, 0) != 0)
            continue;
        const std::string real = platform::realPath(object);
        const std::string name = baseName(real);
        const std::string version =
            name.size() > prefix.size() + 1 ? name.substr(prefix.size() + 1) : "(no version)";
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
    text += std::string(zorarchiverLibarchiveVersion()) + "\n";
    text += std::string("libgcrypt ") + zorrtcryptoLibgcryptVersion() + "\n";
    return text;
}

}  // namespace zorrt_tool
