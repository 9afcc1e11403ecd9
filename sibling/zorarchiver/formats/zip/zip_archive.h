// A zip archive as the engine and the listing see it: the checked directory, each record read
// as an entry, and the data of any entry read from its checked span alone.
#ifndef ZORARCHIVER_ZIP_ARCHIVE_H
#define ZORARCHIVER_ZIP_ARCHIVE_H

#include "archive_entries.h"
#include "name_charset.h"
#include "zip_directory.h"

namespace zorarchiver {

class ArchiveFile;

class ZipArchive final : public ArchiveEntries {
public:
    // Reads the directory of file, which must outlive the archive, as choices say.
    ZipArchive(const ArchiveFile& file, const ReadChoices& choices);

    const std::string& unreadable() const override { return unreadable_; }
    const std::string& refusal() const override { return refusal_; }
    const std::vector<std::string>& damage() const override { return damage_; }
    bool complete() const override { return directory_.complete; }
    const std::string& comment() const override { return comment_; }
    std::size_t count() const override { return directory_.size(); }
    Entry entry(std::size_t index, EntryData& data) const override;
    Entry entryWithoutTarget(std::size_t index) const override;
    std::uint64_t storedBytes(std::size_t index) const override;
    std::unique_ptr<EntryData> data() const override;
    const char* formatName() const override { return "zip"; }

private:
    Entry entryOf(const ZipRecord& record) const;

    ReadAt readAt_;
    std::uint64_t archiveSize_;
    ReadChoices choices_;
    NameCharset charset_;
    ZipDirectory directory_;
    std::string comment_;
    // The directory's problems as sentences, by how far they reach.
    std::string unreadable_;
    std::string refusal_;
    std::vector<std::string> damage_;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_ARCHIVE_H
