#include "temporary_file.h"

#include "platform.h"
#include "shown_name.h"
#include "temporary_registry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zorrt_tool {
namespace {

std::string folderOf(const std::string& path)
{
    const auto separator = platform::lastSeparator(path);
    if (separator == std::string::npos)
        return ".";
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& prefix, const std::string& suffix)
{
    std::string name = prefix + "XXXXXX" + suffix;
    path_ = temporaryRegistry().add([&]() -> std::string {
        descriptor_ = platform::createUniqueFile(name, suffix.size());
        return descriptor_ >= 0 ? name : "";
    });
    if (descriptor_ < 0)
        fail("cannot create a temporary file in " + quotedName(folderOf(prefix + "x")));
}

TemporaryFile::~TemporaryFile()
{
    if (descriptor_ >= 0)
        platform::closeFile(descriptor_);
    if (!path_.empty() && !placed_)
        temporaryRegistry().remove(path_, [this] {
            platform::removeFile(path_);
            return true;
        });
}

bool TemporaryFile::write(const void* data, std::size_t size)
{
    if (!platform::writeAll(descriptor_, data, size))
        return fail("cannot write " + quotedName(path_));
    return true;
}

bool TemporaryFile::copyFrom(std::FILE* stream,
                             const std::function<void(std::size_t bytes)>& copied)
{
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        if (!write(buffer, got))
            return false;
        if (copied)
            copied(got);
    }
    if (std::ferror(stream))
        return fail("cannot read the input");
    return true;
}

bool TemporaryFile::finish(unsigned mode, Durability durability)
{
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (!platform::finishFile(descriptor, mode, durability == Durability::Synced))
        return fail("cannot write " + quotedName(path_));
    return true;
}

bool TemporaryFile::putInPlace(const std::string& target, bool replace)
{
    const bool renamed = temporaryRegistry().remove(
        path_, [&] { return platform::moveIntoPlace(path_, target, replace); });
    if (!renamed)
        return fail("cannot put the output in place as " + quotedName(target));
    placed_ = true;
    return true;
}

bool TemporaryFile::fail(const std::string& what)
{
    errorNumber_ = errno;
    error_ = what + ": " + platform::errorText(errorNumber_);
    return false;
}

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : platform::defaultTemporaryFolder();
}

}  // namespace zorrt_tool
