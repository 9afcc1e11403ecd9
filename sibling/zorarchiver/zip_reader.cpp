// The zip reader: libarchive reads the entries, checkZipLayout refuses overlapping data before
// anything is written, and the extraction engine does the rest.
#include "zip_reader.h"
#include "archive_reader.h"
#include "extraction.h"
#include "libarchive_source.h"
#include "parallel_extraction.h"
#include "platform.h"
#include "zip_layout.h"

#include <archive.h>

#include <new>

namespace zorarchiver {
namespace {

class ZipReader final : public ArchiveReader {
public:
    const char* formatName() const override { return "zip"; }

protected:
    int extractFrom(const ArchiveFile& file, Extraction& extraction) override
    {
        const ZipLayout layout = checkZipLayout(
            file.size(), [&file](std::uint64_t offset, void* into, std::size_t size) {
                return file.readAt(offset, into, size);
            });
        if (!layout.refusal.empty()) {
            extraction.fail(layout.refusal);
            return 1;
        }
        for (const std::string& damage : layout.damage)
            extraction.fail(damage);
        return extractEntries(extraction, file.size(), [&file](std::string& reason) {
            std::unique_ptr<EntrySource> source(
                new LibarchiveSource(archive_read_support_format_zip, "zip"));
            if (!static_cast<LibarchiveSource&>(*source).open(file, reason))
                source.reset();
            return source;
        });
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
