#include "temporary_file.h"

#include "shown_name.h"
#include "temporary_registry.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zorrt_tool {
namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename durable; a failure here loses nothing that is not already on disk.
void syncFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// Renames without ever replacing target: renameat2 where the file system has it, else a hard
// link (which fails on an existing target) and the removal of the old name.
bool renameNoReplace(const std::string& from, const std::string& target)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    if (::link(from.c_str(), target.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& prefix, const std::string& suffix)
{
    std::vector<char> name(prefix.begin(), prefix.end());
    const std::string tail = "XXXXXX" + suffix;
    name.insert(name.end(), tail.begin(), tail.end());
    name.push_back('\0');
    path_ = temporaryRegistry().add([&]() -> std::string {
        descriptor_ = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
        return descriptor_ >= 0 ? name.data() : "";
    });
    if (descriptor_ < 0)
        fail("cannot create a temporary file in " + quotedName(folderOf(prefix + "x")));
}

TemporaryFile::~TemporaryFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (!path_.empty() && !placed_)
        temporaryRegistry().remove(path_, [this] {
            ::unlink(path_.c_str());
            return true;
        });
}

bool TemporaryFile::write(const void* data, std::size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor_, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail("cannot write " + quotedName(path_));
        next += written;
        size -= static_cast<std::size_t>(written);
    }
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
    if (::fchmod(descriptor_, static_cast<mode_t>(mode)) != 0 ||
        (durability == Durability::Synced && ::fsync(descriptor_) != 0))
        return fail("cannot write " + quotedName(path_));
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0)
        return fail("cannot write " + quotedName(path_));
    return true;
}

bool TemporaryFile::putInPlace(const std::string& target, bool replace)
{
    const bool renamed = temporaryRegistry().remove(path_, [&] {
        return replace ? ::rename(path_.c_str(), target.c_str()) == 0
                       : renameNoReplace(path_, target);
    });
    if (!renamed)
        return fail("cannot put the output in place as " + quotedName(target));
    placed_ = true;
    syncFolder(folderOf(target));
    return true;
}

bool TemporaryFile::fail(const std::string& what)
{
    errorNumber_ = errno;
    error_ = what + ": " + std::strerror(errorNumber_);
    return false;
}

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace zorrt_tool
