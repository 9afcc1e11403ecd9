// What a format reader gives the extraction engine and the listing: every entry known before
// anything is written (one view of the archive, shared read-only by every thread), and a
// reader of entries' data for each thread.
#ifndef ZORARCHIVER_ARCHIVE_ENTRIES_H
#define ZORARCHIVER_ARCHIVE_ENTRIES_H

#include "entry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorarchiver {

class Password;

// What a format's reader takes from the caller besides the archive's bytes.
struct ReadChoices {
    // The character set of names the archive does not mark as UTF-8; empty: their bytes.
    std::string nameCharset;
    // Where the password of encrypted entries comes from; null or not offered: none.
    const Password* password = nullptr;
};

// Reads the data of one entry after another; one per thread.
class EntryData {
public:
    virtual ~EntryData() = default;

    // Starts on the data of entry index; false with errorText() set when it cannot be read.
    virtual bool open(std::size_t index) = 0;

    enum class Block { Data, End, Failed };
    // The next piece of the current entry's data, valid until the next call. End comes once
    // the data has been checked whole.
    virtual Block readBlock(const void*& data, std::size_t& size) = 0;

    virtual std::string errorText() const = 0;
    // Whether the last open failed because the password does not open the entry.
    virtual bool wrongPassword() const { return false; }
};

class ArchiveEntries {
public:
    virtual ~ArchiveEntries() = default;

    // Non-empty: the archive cannot be read at all; the words follow "it is not a zip
    // archive, or it is damaged: ".
    virtual const std::string& unreadable() const = 0;
    // Non-empty: the archive is refused whole before anything is written.
    virtual const std::string& refusal() const = 0;
    // Messages about the archive as a whole, without the "zorarchiver: ARCHIVE: " prefix; the
    // entries still extract.
    virtual const std::vector<std::string>& damage() const = 0;
    // False when the archive's own list of its entries is lost and count() entries are what
    // could be recovered: the archive is damaged, whatever reads.
    virtual bool complete() const = 0;
    // The archive's comment, decoded as its names are; empty when it has none.
    virtual const std::string& comment() const = 0;

    virtual std::size_t count() const = 0;
    // Entry index as the archive describes it; a symbolic link's target is read through data.
    virtual Entry entry(std::size_t index, EntryData& data) const = 0;
    // The same without reading a link's target: what writing it needs, once the plan has the
    // target (Verdict::target).
    virtual Entry entryWithoutTarget(std::size_t index) const = 0;
    // The bytes of the archive that the entry's data takes: what writing it costs.
    virtual std::uint64_t storedBytes(std::size_t index) const = 0;
    virtual std::unique_ptr<EntryData> data() const = 0;
    // "zip": messages say "it is not a zip archive".
    virtual const char* formatName() const = 0;

    // The reason given for an archive that cannot be read at all, from unreadable().
    std::string unreadableReason() const
    {
        return std::string("it is not a ") + formatName() +
               " archive, or it is damaged: " + unreadable();
    }
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ARCHIVE_ENTRIES_H
