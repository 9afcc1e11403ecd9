// What every format's reader shares: the two operations of ZorArchReader, the folder beside the
// archive, and the guard that turns any exception into a message. A format adds extractFrom.
#ifndef ZORARCHIVER_ARCHIVE_READER_H
#define ZORARCHIVER_ARCHIVE_READER_H

#include "destination.h"

#include <zorarchiver.h>

#include <string>

namespace zorarchiver {

class ArchiveFile;
class Extraction;

class ArchiveReader : public ZorArchReader {
public:
    int extractTo(const char* archivePath, const char* destination) final;
    int extract(const char* archivePath) final;

    void setDestinationOptions(const DestinationOptions& options) { options_ = options; }

protected:
    // Reads the entries of the opened archive and runs extraction on them; checks that the
    // format can make before anything is written go here too. Results as extractTo.
    virtual int extractFrom(const ArchiveFile& file, Extraction& extraction) = 0;

private:
    DestinationOptions options_;
};

// The folder for extract(): beside the archive, named after it without its last extension
// (pack.zip gives pack, pack.tar.zip gives pack.tar); always a new child of the archive's own
// folder, so "..zip" gives "..zip.d", never the archive's folder or its parent.
std::string besideFolderFor(const std::string& archivePath);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ARCHIVE_READER_H
