// The zip format: its one checked view (ZipArchive), which the extraction engine and the listing
// work from.
#include "zip_reader.h"
#include "archive_reader.h"
#include "handlers.h"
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

std::string zorarchiverMethodName(std::uint16_t method) { return zorarchiver::methodName(method); }

bool listZipEntries(const char* path, std::vector<ZorArchEntry>& entries)
{
    return listZipEntries(path, ZorArchOptions(), entries);
}

int zorarchiverExtract(const char* archive, const char* destination, const ZorArchOptions& options)
{
    zorarchiver::ZipReader reader;
    const bool beside = options.mode == ZorArchOptions::Mode::Extract && archive != nullptr &&
                        *archive != '\0' && (destination == nullptr || *destination == '\0');
    if (!beside)
        return reader.run(archive, destination, options);
    try {
        return reader.run(archive, zorarchiver::besideFolderFor(archive).c_str(), options);
    } catch (...) {
        zorarchiver::channels().error(archive, "extraction stopped: out of memory");
        return 1;
    }
}

bool listZipEntries(const char* path, const ZorArchOptions& options,
                    std::vector<ZorArchEntry>& entries)
{
    ZorArchListing listing;
    const bool complete = listZipArchive(path, options, listing);
    entries.swap(listing.entries);
    return complete;
}

bool listZipArchive(const char* path, const ZorArchOptions& options, ZorArchListing& listing)
{
    return zorarchiver::ZipReader().list(path, listing, options);
}
