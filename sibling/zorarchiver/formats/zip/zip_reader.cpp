// The zip format: its one checked view (ZipArchive), which the extraction engine and the listing
// work from, and what the library's exported functions take of it.
#include "zip_reader.h"

#include "archive_format.h"
#include "archive_reader.h"
#include "decoder.h"
#include "zip_archive.h"
#include "zip_data.h"

#include <new>

namespace zorarchiver {
namespace {

class ZipReader final : public ArchiveReader {
public:
    const char* formatName() const override { return "zip"; }

protected:
    std::unique_ptr<ArchiveEntries> read(const ArchiveFile& file,
                                         const ReadChoices& choices) const override
    {
        return std::unique_ptr<ArchiveEntries>(new ZipArchive(file, choices));
    }
};

ArchiveReader* newZipReader(const DestinationOptions& options)
{
    ZipReader* reader = new (std::nothrow) ZipReader();
    if (reader != nullptr)
        reader->setDestinationOptions(options);
    return reader;
}

}  // namespace

ZorArchReader* makeZipReader(const DestinationOptions& options) { return newZipReader(options); }

const ArchiveFormat& zipFormat()
{
    static const ArchiveFormat format{"zip", &newZipReader, &methodName, &decoderVersions};
    return format;
}

}  // namespace zorarchiver
