// Every function of zorarchiver.h but the handler setters (which live beside the channels and
// the event slot they fill): the one face of the library, in terms of the formats it reads.
#include "archive_format.h"
#include "archive_reader.h"
#include "channels.h"
#include "hidden_names.h"

#include <zorarchiver.h>

#include <memory>

namespace zorarchiver {
namespace {

// The lookup result is dereferenced untested, so formatNamed must know "zip" before any caller
// gets here.
const ArchiveFormat& zip() { return *formatNamed("zip"); }

// Takes ownership of the new reader. The result can be null, so callers test it before use.
std::unique_ptr<ArchiveReader> zipReader()
{
    return std::unique_ptr<ArchiveReader>(zip().newReader(DestinationOptions()));
}

}  // namespace
}  // namespace zorarchiver

using zorarchiver::zip;
using zorarchiver::zipReader;

// Hands out the bare pointer, so unlike with zipReader nothing here deletes the reader.
ZorArchReader* getZipReader() { return zip().newReader(zorarchiver::DestinationOptions()); }

int zorarchiverExtract(const char* archive, const char* destination, const ZorArchOptions& options)
{
    const std::unique_ptr<zorarchiver::ArchiveReader> reader = zipReader();
    if (!reader) {
        // archive may be null here, and the message still needs a name to stand under.
        zorarchiver::channels().error(archive != nullptr ? archive : "(no archive)",
                                      "extraction stopped: out of memory");
        return 1;
    }
    return reader->runBeside(archive, destination, options);
}

bool listZipArchive(const char* archive, const ZorArchOptions& options, ZorArchListing& listing)
{
    const std::unique_ptr<zorarchiver::ArchiveReader> reader = zipReader();
    // Without a reader the result is false, with no message from here and listing left as it was.
    return reader && reader->list(archive, listing, options);
}

bool listZipArchive(const char* archive, const ZorArchOptions& options, std::string& comment,
                    const boost::function1<void, const ZorArchEntry&>& visit)
{
    const std::unique_ptr<zorarchiver::ArchiveReader> reader = zipReader();
    // Calling an empty boost::function1 throws, so an empty visit is tested for and the entries
    // are passed over.
    return reader && reader->list(archive, options, comment, [&visit](const ZorArchEntry& entry) {
        if (visit)
            visit(entry);
    });
}

bool listZipEntries(const char* archive, const ZorArchOptions& options,
                    std::vector<ZorArchEntry>& entries)
{
    ZorArchListing listing;
    const bool complete = listZipArchive(archive, options, listing);
    // Swapped even when complete is false: the caller gets whatever was listed before the failure,
    // and what entries held before is dropped with listing.
    entries.swap(listing.entries);
    return complete;
}

bool listZipEntries(const char* archive, std::vector<ZorArchEntry>& entries)
{
    return listZipEntries(archive, ZorArchOptions(), entries);
}

std::string zorarchiverMethodName(std::uint16_t method) { return zip().methodName(method); }

const char* zorarchiverDecoderVersions() { return zip().decoderVersions(); }

void zorarchiverRemoveTemporaries() { zorarchiver::removeHiddenNames(); }
