// What every format's reader shares: the two operations of ZorArchReader, the listing, the folder
// beside the archive, and the guard that turns any exception into a message. A format adds the
// one view of its archives (read).
#ifndef ZORARCHIVER_ARCHIVE_READER_H
#define ZORARCHIVER_ARCHIVE_READER_H

#include "destination.h"

#include <zorarchiver.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

namespace zorarchiver {

class ArchiveEntries;
class ArchiveFile;
class Password;
struct ReadChoices;

class ArchiveReader : public ZorArchReader {
public:
    int extractTo(const char* archivePath, const char* destination) final;
    int extract(const char* archivePath) final;

    void setDestinationOptions(const DestinationOptions& options) { options_ = options; }

    // Extracts, tests or writes out as options say; results as zorarchiverExtract. An
    // extraction needs a destination.
    int run(const char* archivePath, const char* destination, const ZorArchOptions& options);
    // As run, with an extraction that has no destination going to the folder beside the
    // archive (besideFolderFor).
    int runBeside(const char* archivePath, const char* destination, const ZorArchOptions& options);

    // Lists the entries of archivePath that options choose, as extraction judges them; results
    // as listZipEntries.
    bool list(const char* archivePath, ZorArchListing& listing,
              const ZorArchOptions& options = {}) const;
    // The same, each entry given to visit as it is judged, the comment set before the first.
    bool list(const char* archivePath, const ZorArchOptions& options, std::string& comment,
              const std::function<void(const ZorArchEntry&)>& visit) const;

protected:
    // The one view of the opened archive (which outlives it) that extraction and listing
    // work from, every check of the format made.
    virtual std::unique_ptr<ArchiveEntries> read(const ArchiveFile& file,
                                                 const ReadChoices& choices) const = 0;

private:
    DestinationOptions options_;
};

// What the format's reader takes of options, the password read through password.
ReadChoices readChoicesOf(const ZorArchOptions& options, const Password& password);

// The folder for extract(): beside the archive, named after it without its last extension
// (pack.zip gives pack, pack.tar.zip gives pack.tar); always a new child of the archive's own
// folder, so "..zip" gives "..zip.d", never the archive's folder or its parent.
std::string besideFolderFor(const std::string& archivePath);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ARCHIVE_READER_H
