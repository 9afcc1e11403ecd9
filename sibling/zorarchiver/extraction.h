// The extraction engine, free of any archive format: a format reader hands it entries in
// archive order, and it applies the entry rules, writes through the destination seam, reports
// each entry and sums up.
#ifndef ZORARCHIVER_EXTRACTION_H
#define ZORARCHIVER_EXTRACTION_H

#include "destination.h"
#include "entry_rules.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zorarchiver {

enum class EntryType {
    File,
    Folder,
    SymbolicLink,
    CharacterDevice,
    BlockDevice,
    Fifo,
    Socket,
    Unknown
};

// One entry as the archive describes it; names and targets are the archive's bytes.
struct Entry {
    std::string name;
    EntryType type = EntryType::Unknown;
    unsigned permissions = 0;  // the archive's mode bits, without the type
    bool sizeDeclared = false;
    std::uint64_t size = 0;
    std::string linkTarget;      // a symbolic link's
    std::string hardLinkTarget;  // non-empty for a hard link
    bool encrypted = false;
    EntryTimes times;
};

// What a format reader offers: entries in archive order, each followed by its data.
class EntrySource {
public:
    virtual ~EntrySource() = default;

    enum class Next {
        Entry,       // entry holds the next entry
        End,         // no more entries
        Unreadable,  // this entry cannot be read (entry.name may say which); go on
        Damaged,     // the archive cannot be read further
    };
    virtual Next next(Entry& entry) = 0;

    enum class Block { Data, End, Failed, Fatal };
    // The next piece of the current entry's data, valid until the next call.
    virtual Block readBlock(const void*& data, std::size_t& size, std::uint64_t& offset) = 0;

    // The reader's account of its last failure.
    virtual std::string errorText() const = 0;
    // Whether a failed read is a failed decryption.
    virtual bool isEncrypted() const = 0;
    // "zip": messages say "it is not a zip archive".
    virtual const char* formatName() const = 0;
};

// A message kept for delivery in archive order: extraction on several threads hands every
// line to the handlers from the calling thread, in the order of the entries.
struct HeldMessage {
    bool error = false;
    std::string text;
};
typedef std::vector<HeldMessage> HeldMessages;

// Why an entry whose name passed checkEntryName (as name) is refused before anything of it is
// written: its type, a hard link, a symbolic link where the destination takes none, or a folder
// on its way that is one of links, the symbolic links made so far. Empty when it passes.
std::string entryRefusal(const Entry& entry, const std::string& name,
                         const std::set<std::string>& links);

class Extraction {
public:
    Extraction(const std::string& archivePath, const std::string& destination,
               const DestinationOptions& options = {});
    ~Extraction();
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;

    // Extracts every entry of source; 0 on success, else non-zero after messages.
    int run(EntrySource& source);

    // One error message about the archive: "zorarchiver: ARCHIVE: reason". The result is then
    // non-zero.
    void fail(const std::string& reason);

    // The steps of run() for extraction on several threads. Opens the destination once;
    // false after a message when it cannot be opened.
    bool prepare();
    // Whether an entry of this name would replace something in the destination that is not a
    // folder (a folder entry replaces a file in its way).
    bool wouldReplace(const std::string& entryName) const;
    // Another extraction into the same destination, for one worker thread: it resolves names
    // on its own descriptor of the destination and counts on its own.
    std::unique_ptr<Extraction> worker() const;
    // Extracts the entry that source.next() just gave, its messages added to held rather than
    // delivered. False when the archive cannot be read further.
    bool extractHeld(EntrySource& source, Entry& entry, HeldMessages& held);
    // fail(), its message added to held.
    void failHeld(const std::string& reason, HeldMessages& held);
    // Adds what a finished worker counted and the folders it made.
    void absorb(Extraction& worker);
    // Hands held messages to the handlers.
    static void deliver(const HeldMessages& held);
    // Finishes the folders, reports the summary; the result of run().
    int finish();

private:
    enum class Outcome { Done, Skipped, Abort };
    struct FolderToFinish {
        std::string name;
        unsigned mode;
        EntryTimes times;
    };

    Extraction(const Extraction& parent, std::unique_ptr<DestinationRoot> root);
    bool prepareDestination();
    void emit(bool error, const std::string& text);
    void refuse(const std::string& raw, const std::string& reason);
    void reportWriteFailure(const std::string& raw, const WriteFailure& failure);
    Outcome extractEntry(EntrySource& source, Entry& entry);
    Outcome writeFolder(EntrySource& source, const Entry& entry, const std::string& name);
    Outcome writeFile(EntrySource& source, const Entry& entry, const std::string& name,
                      std::uint64_t& bytes);
    Outcome copyData(EntrySource& source, const Entry& entry, NewFile& file, std::uint64_t& bytes);
    Outcome writeLink(const Entry& entry, const std::string& name, std::string& target);
    void finishFolders();
    std::string summary() const;

    const std::string archive_;      // as printed
    const std::string destination_;  // as given
    const DestinationOptions options_;
    std::unique_ptr<DestinationRoot> root_;
    std::set<std::string> links_;  // names of the symbolic links this extraction made
    CaseClashes clashes_;
    std::vector<FolderToFinish> folders_;
    std::uint64_t errors_ = 0;
    std::uint64_t entries_ = 0;
    std::uint64_t bytes_ = 0;
    HeldMessages* held_ = nullptr;  // where messages go instead of the handlers, when set
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_EXTRACTION_H
