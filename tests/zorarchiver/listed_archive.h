// An archive that is only a list of entries, for tests of the judge and the plan that need no zip:
// the entries are given as a format would describe them, and no entry has data.
#ifndef ZORARCHIVER_TESTS_LISTED_ARCHIVE_H
#define ZORARCHIVER_TESTS_LISTED_ARCHIVE_H

#include <zorarchiver/engine/archive_entries.h>

#include <memory>
#include <string>
#include <vector>

namespace zortest {

// Holds a fixed list of entries and serves them by index in the order given. Every query about the
// state of the archive gives the answer of a complete, undamaged one, so nothing but the entries
// themselves can lead to a refusal. Nothing changes the list after construction.
class ListedArchive : public zorarchiver::ArchiveEntries {
public:
    explicit ListedArchive(std::vector<zorarchiver::Entry> entries) : entries_(std::move(entries))
    {
    }

    // This and the other queries that have nothing to tell return references to empty members,
    // which stay valid as long as the archive does.
    const std::string& unreadable() const override { return none_; }
    const std::string& refusal() const override { return none_; }
    const std::vector<std::string>& damage() const override { return noDamage_; }
    bool complete() const override { return true; }
    const std::string& comment() const override { return none_; }
    std::size_t count() const override { return entries_.size(); }
    // The index must be below count(), since it is not checked. The caller gets a copy, and the
    // EntryData goes unused because the link target is already in the entry.
    zorarchiver::Entry entry(std::size_t index, zorarchiver::EntryData&) const override
    {
        return entries_[index];
    }
    zorarchiver::Entry entryWithoutTarget(std::size_t index) const override
    {
        // The target is cleared in a copy, so entry() still returns it afterwards.
        zorarchiver::Entry entry = entries_[index];
        entry.linkTarget.clear();
        return entry;
    }
    std::uint64_t storedBytes(std::size_t) const override { return 0; }
    std::unique_ptr<zorarchiver::EntryData> data() const override
    {
        return std::unique_ptr<zorarchiver::EntryData>(new NoData);
    }
    const char* formatName() const override { return "listed"; }

private:
    // Refuses each open and read, and leaves the output arguments of readBlock as they were.
    class NoData : public zorarchiver::EntryData {
    public:
        bool open(std::size_t) override { return false; }
        Block readBlock(const void*&, std::size_t&) override { return Block::Failed; }
        std::string errorText() const override { return "it holds no data"; }
    };

    std::vector<zorarchiver::Entry> entries_;
    std::string none_;
    std::vector<std::string> noDamage_;
};

// Sets only the name, type and link target; the other fields keep the defaults of Entry.
inline zorarchiver::Entry listedEntry(std::string name, zorarchiver::EntryType type,
                                      std::string target = std::string())
{
    zorarchiver::Entry entry;
    entry.name = std::move(name);
    entry.type = type;
    entry.linkTarget = std::move(target);
    return entry;
}

}  // namespace zortest

#endif  // ZORARCHIVER_TESTS_LISTED_ARCHIVE_H
