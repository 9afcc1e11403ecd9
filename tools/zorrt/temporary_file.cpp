#include "temporary_file.h"

#include "platform.h"
#include "shown_name.h"
#include "temporary_registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // In slices, so that the disk can work on one while the next is written.
        const std::size_t piece = std::min<std::size_t>(size, kWritebackSlice);
        if (!platform::writeAll(descriptor_, next, piece))
            return fail("cannot write " + quotedName(path_));
        wrote(piece);
        next += piece;
        size -= piece;
    }
    return true;
}

namespace {

platform::CopyEnd copyThroughBuffer(std::FILE* stream, int descriptor,
                                    const std::function<void(std::size_t bytes)>& copied)
{
    std::vector<char> buffer(1 << 20);
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), stream)) > 0) {
        if (!platform::writeAll(descriptor, buffer.data(), got))
            return platform::CopyEnd::WriteFailed;
        copied(got);
    }
    return std::ferror(stream) ? platform::CopyEnd::ReadFailed : platform::CopyEnd::Done;
}

}  // namespace

bool TemporaryFile::copyFrom(std::FILE* stream,
                             const std::function<void(std::size_t bytes)>& copied)
{
    const auto piece = [&](std::size_t bytes) {
        wrote(bytes);
        if (copied)
            copied(bytes);
    };
    platform::CopyEnd end = platform::copyInKernel(stream, descriptor_, piece);
    if (end == platform::CopyEnd::Unsupported)
        end = copyThroughBuffer(stream, descriptor_, piece);
    switch (end) {
    case platform::CopyEnd::Done: return true;
    case platform::CopyEnd::ReadFailed: return fail("cannot read the input");
    default: break;
    }
    return fail("cannot write " + quotedName(path_));
}

void TemporaryFile::wrote(std::uint64_t bytes)
{
    written_ += bytes;
    if (!writesBack_ || written_ - writtenBack_ < kWritebackSlice)
        return;
    platform::startWriteback(descriptor_, writtenBack_, written_ - writtenBack_);
    writtenBack_ = written_;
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
