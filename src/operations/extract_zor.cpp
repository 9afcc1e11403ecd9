#include "diagnostics/serialised_diagnostics.h"
#include "operations/platform.h"

#include <libvq.h>
#include <zorarchiver.h>
#include <zorrt.h>

#include <istream>
#include <memory>

namespace {

typedef std::unique_ptr<ZorArchReader> ArchiveReader;

// Runs an extraction. From inside a handler this thread holds the lock over the messages while
// the archive library's threads print: their messages then wait in line behind the handler
// instead of waiting for a lock that would never be let go.
template <typename Extraction>
bool extracted(Extraction extraction)
{
    const zorrt::SerialisedDiagnostics::WaitingForOthers waiting(zorrt::serialisedDiagnostics());
    return extraction() == 0;
}

// A temporary file made by libvq, removed with its owner, also when an exception passes.
class TemporaryFile {
public:
    TemporaryFile() { named = vqTmpnam(name, sizeof name) != nullptr; }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (ours)
            zorrt::platform::removeFile(name);
    }

    bool exists() const { return named; }
    const char* path() const { return name; }

    // Null when the name no longer holds the empty file libvq made (or that we made, when libvq
    // only named it). The name is then left as it
    // was found: whatever stands there now was put or changed by someone else and is not ours to
    // remove; at worst an empty file of ours, with another link to it, stays behind.
    zorrt::platform::FileHandle openForWriting()
    {
        zorrt::platform::FileHandle file;
        if (named)
            file = zorrt::platform::openFreshTemporary(name);
        ours = file != nullptr;
        return file;
    }

private:
    char name[VQ_TMPNAM_SIZE];
    bool named = false;
    bool ours = false;
};

// Copies in reads of at most 32767 bytes, each written before the next read. False when a
// read fails before the end of data or a write fails: the copy would be truncated.
bool copyStream(std::istream& in, std::FILE* out)
{
    char buffer[0x7FFF];
    while (!in.eof()) {
        in.read(buffer, sizeof buffer);
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got != 0 && std::fwrite(buffer, 1, got, out) != got)
            return false;
        if (in.fail() && !in.eof())
            return false;
    }
    return true;
}

bool writeCopy(std::istream& in, TemporaryFile& copy)
{
    zorrt::platform::FileHandle out = copy.openForWriting();
    if (!out)
        return false;
    // Each read goes to the file as it is: the call's buffer is the only one.
    std::setvbuf(out.get(), nullptr, _IONBF, 0);
    const bool copied = copyStream(in, out.get());
    const bool closed = zorrt::platform::closeFile(std::move(out));
    return copied && closed;
}

}  // namespace

bool zorrtExtractZor(const char* archivePath)
{
    const ArchiveReader reader(getZipReader());
    return reader && extracted([&] { return reader->extract(archivePath); });
}

bool zorrtExtractZor(const char* archivePath, const char* destination)
{
    const ArchiveReader reader(getZipReader());
    return reader && extracted([&] { return reader->extractTo(archivePath, destination); });
}

bool zorrtExtractZor(std::istream* archive, const char* destination)
{
    if (archive == nullptr)
        return false;
    TemporaryFile copy;
    if (!copy.exists() || !writeCopy(*archive, copy))
        return false;
    // Declared after the copy, so the reader is gone before the copy is removed.
    ArchiveReader reader(getZipReader());
    return reader && extracted([&] { return reader->extractTo(copy.path(), destination); });
}
