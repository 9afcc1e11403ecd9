// Writes judged entries into the destination, one after another, on one thread: its own
// descriptor of the destination, its own reader of the archive's data, its own totals. Without
// a destination it writes nothing and only reads and checks each entry's data, as writing it
// would.
#ifndef ZORARCHIVER_ENTRY_WRITER_H
#define ZORARCHIVER_ENTRY_WRITER_H

#include "archive_entries.h"
#include "destination.h"
#include "entry_rules.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorarchiver {

class CheckedData;

class MessageSink;

// A folder whose mode and times are set once nothing more is written into it.
struct FolderToFinish {
    std::string name;
    unsigned mode;
    EntryTimes times;
};

struct WriteTotals {
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
    std::uint64_t errors = 0;
    std::uint64_t kept = 0;  // existing files left as they were

    WriteTotals& operator+=(const WriteTotals& other);
};

class EntryWriter {
public:
    // root null: a test that writes nothing. keepOldFiles: an existing file or link is never
    // replaced.
    EntryWriter(const ArchiveEntries& archive, DestinationRoot* root, bool keepOldFiles = false);

    // Writes entry index as verdict decided, reporting to sink.
    void write(std::size_t index, const Verdict& verdict, MessageSink& sink);

    const WriteTotals& totals() const { return totals_; }
    std::vector<FolderToFinish>& folders() { return folders_; }
    bool writes() const { return root_ != nullptr; }
    bool keepsOldFiles() const { return keepOld_; }
    // Only for a writer that writes.
    DestinationRoot& root() { return *root_; }

private:
    // Failed: a message said why; Kept: -k left an existing file as it was.
    enum class Outcome { Done, Failed, Kept };

    void fail(const std::string& reason);
    void reportWriteFailure(const std::string& raw, const WriteFailure& failure);
    Outcome writeFolder(std::size_t index, const Entry& entry, const std::string& name);
    Outcome writeFile(std::size_t index, const Entry& entry, const std::string& name,
                      std::uint64_t& bytes);
    Outcome copyData(CheckedData& data, NewFile* file, std::uint64_t& bytes);
    Outcome writeLink(const Entry& entry, const Verdict& verdict);
    bool keptOld(const Entry& entry, const std::string& name);
    void reportKept(const Entry& entry, const std::string& name);

    const ArchiveEntries& archive_;
    DestinationRoot* root_;
    const bool keepOld_;
    std::unique_ptr<EntryData> data_;
    MessageSink* sink_ = nullptr;  // of the entry being written
    WriteTotals totals_;
    std::vector<FolderToFinish> folders_;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ENTRY_WRITER_H
