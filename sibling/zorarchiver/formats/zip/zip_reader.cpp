// The zip format: its one checked view (ZipArchive), which the extraction engine and the listing
// work from.
#include "zip_reader.h"
#include "archive_reader.h"
#include "zip_archive.h"

#include <new>

namespace zorarchiver {
namespace {

class ZipReader final : public ArchiveReader {
public:
    const char* formatName() const override { return "zip"; }

protected:
    std::unique_ptr<ArchiveEntries> read(const ArchiveFile& file) const override
    {
        return std::unique_ptr<ArchiveEntries>(new ZipArchive(file));
    }
};

}  // namespace

ZorArchReader* makeZipReader(const DestinationOptions& options)
{
    ZipReader* reader = new (std::nothrow) ZipReader();
    if (reader != nullptr)
        reader->setDestinationOptions(options);
    return reader;
}

}  // namespace zorarchiver

ZorArchReader* getZipReader() { return new (std::nothrow) zorarchiver::ZipReader(); }

bool listZipEntries(const char* path, std::vector<ZorArchEntry>& entries)
{
    return zorarchiver::ZipReader().list(path, entries);
}
