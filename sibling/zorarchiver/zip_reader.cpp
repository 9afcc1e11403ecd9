// The zip reader: one checked view of the archive (ZipArchive) that the extraction engine
// judges and writes from, on one thread or several.
#include "zip_reader.h"
#include "archive_reader.h"
#include "extraction.h"
#include "zip_archive.h"

#include <new>

namespace zorarchiver {
namespace {

class ZipReader final : public ArchiveReader {
public:
    const char* formatName() const override { return "zip"; }

protected:
    int extractFrom(const ArchiveFile& file, Extraction& extraction) override
    {
        const ZipArchive archive(file);
        return extraction.run(archive);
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
