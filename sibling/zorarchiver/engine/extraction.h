// The extraction engine, free of any archive format: a format gives it every entry of the
// archive (ArchiveEntries), and it judges them, plans the work, writes them on one thread or
// several through the destination seam, reports each entry and sums up.
#ifndef ZORARCHIVER_EXTRACTION_H
#define ZORARCHIVER_EXTRACTION_H

#include "archive_entries.h"
#include "destination.h"
#include "entry.h"
#include "entry_writer.h"
#include "plan.h"

#include <zorarchiver.h>

#include <memory>
#include <string>
#include <vector>

namespace zorarchiver {

class Password;

class Extraction {
public:
    Extraction(const std::string& archivePath, const std::string& destination,
               const DestinationOptions& options = {}, const ZorArchOptions& choices = {});
    ~Extraction();
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;

    // Extracts (tests, or writes out) the chosen entries of archive; 0 on success, else
    // non-zero after messages. password: where encrypted entries' password comes from, or null.
    int run(const ArchiveEntries& archive, const Password* password);

    // One error message about the archive: "zorarchiver: ARCHIVE: reason". The result is then
    // non-zero.
    void fail(const std::string& reason);

private:
    bool openDestination();
    int writeOut(const ArchiveEntries& archive, const Password* password);
    void reportUnmatched(const Selection& selection);
    void finishFolders(std::vector<FolderToFinish>& folders);
    std::string summary(const WriteTotals& totals) const;

    const std::string archive_;      // as given; messages escape it
    const std::string destination_;  // as given
    const DestinationOptions options_;
    const ZorArchOptions choices_;
    std::unique_ptr<DestinationRoot> root_;
    std::uint64_t errors_ = 0;  // about the archive as a whole
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_EXTRACTION_H
