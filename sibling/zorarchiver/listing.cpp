// The listing of a zip: each entry's header, judged by the same entry rules as extraction, read
// with libarchive and nothing written.
#include "entry_rules.h"
#include "handlers.h"
#include "zip_layout.h"

#include <zorarchiver.h>

#include <archive.h>
#include <archive_entry.h>
#include <printable_name.h>

#include <fstream>
#include <memory>
#include <new>
#include <set>
#include <string>

namespace zorarchiver {
namespace {

struct ArchiveCloser {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchivePointer = std::unique_ptr<archive, ArchiveCloser>;

std::string quotedName(const std::string& name)
{
    return "'" + zorcommon::printableName(name) + "'";
}

std::string textOf(const char* multibyte, const char* utf8)
{
    return multibyte != nullptr ? multibyte : utf8 != nullptr ? utf8 : "";
}

ZorArchEntry::Type typeOf(mode_t type)
{
    switch (type) {
    case AE_IFREG: return ZorArchEntry::Type::File;
    case AE_IFDIR: return ZorArchEntry::Type::Folder;
    case AE_IFLNK: return ZorArchEntry::Type::SymbolicLink;
    default: return ZorArchEntry::Type::Other;
    }
}

const char* typeRefusal(mode_t type)
{
    switch (type) {
    case AE_IFCHR: return "it is a character device; devices are never extracted";
    case AE_IFBLK: return "it is a block device; devices are never extracted";
    case AE_IFIFO: return "it is a FIFO; FIFOs are never extracted";
    case AE_IFSOCK: return "it is a socket; sockets are never extracted";
    default: return "it is of an unknown type";
    }
}

ZorArchEntry describe(archive_entry* header)
{
    ZorArchEntry entry;
    entry.name = textOf(archive_entry_pathname(header), archive_entry_pathname_utf8(header));
    entry.type = typeOf(archive_entry_filetype(header));
    if (archive_entry_size_is_set(header) != 0 && archive_entry_size(header) > 0)
        entry.size = static_cast<std::uint64_t>(archive_entry_size(header));
    if (archive_entry_mtime_is_set(header) != 0) {
        entry.hasModified = true;
        entry.modified = archive_entry_mtime(header);
    }
    if (entry.type == ZorArchEntry::Type::SymbolicLink)
        entry.linkTarget =
            textOf(archive_entry_symlink(header), archive_entry_symlink_utf8(header));
    return entry;
}

// Judges entries in archive order: a link the archive made earlier decides about later names.
class Judge {
public:
    std::string refusalOf(archive_entry* header, const ZorArchEntry& entry)
    {
        const NameCheck check = checkEntryName(entry.name);
        if (!check.reason.empty())
            return entry.type == ZorArchEntry::Type::Folder && check.reason == "it has no name"
                       ? std::string()  // "./": the destination itself
                       : check.reason;
        if (entry.type == ZorArchEntry::Type::Other)
            return typeRefusal(archive_entry_filetype(header));
        const std::string hardLink =
            textOf(archive_entry_hardlink(header), archive_entry_hardlink_utf8(header));
        if (!hardLink.empty())
            return "it is a hard link to " + quotedName(hardLink) +
                   "; hard links are never extracted";
        for (const std::string& folder : enclosingFolders(check.name))
            if (links_.count(folder) != 0)
                return "it passes through the symbolic link " + quotedName(folder);
        if (archive_entry_is_encrypted(header) != 0)
            return "it is encrypted and no key was given";
        if (entry.type != ZorArchEntry::Type::SymbolicLink)
            return std::string();
        std::string target = entry.linkTarget;
        const std::string reason = checkLinkTarget(check.name, target);
        if (reason.empty())
            links_.insert(check.name);
        return reason;
    }

private:
    std::set<std::string> links_;
};

// Overlapping entries make extraction refuse the archive whole, before any entry: listing says
// so at each entry. Empty when the layout passes or cannot be read (libarchive then reports).
std::string layoutRefusal(const char* path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return std::string();
    const auto size = static_cast<std::uint64_t>(file.tellg());
    const ZipLayout layout =
        checkZipLayout(size, [&file](std::uint64_t offset, void* into, std::size_t length) {
            file.clear();
            file.seekg(static_cast<std::streamoff>(offset));
            file.read(static_cast<char*>(into), static_cast<std::streamsize>(length));
            return file.gcount() == static_cast<std::streamsize>(length);
        });
    return layout.refusal.empty() ? std::string()
                                  : "the whole archive is refused: " + layout.refusal;
}

void reportFailure(const char* path, const std::string& what, archive* reader)
{
    const char* text = archive_error_string(reader);
    reportError("zorarchiver: " + zorcommon::printableName(path) + ": " + what +
                (text != nullptr ? text : "unknown error") + "\n");
}

}  // namespace
}  // namespace zorarchiver

bool listZipEntries(const char* path, std::vector<ZorArchEntry>& entries)
{
    using namespace zorarchiver;
    entries.clear();
    const ArchivePointer reader(archive_read_new());
    if (!reader)
        throw std::bad_alloc();
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), path, 1 << 16) != ARCHIVE_OK) {
        reportFailure(path, "it is not a zip archive, or it cannot be read: ", reader.get());
        return false;
    }
    const std::string wholeRefusal = layoutRefusal(path);
    Judge judge;
    for (;;) {
        archive_entry* header = nullptr;
        const int result = archive_read_next_header(reader.get(), &header);
        if (result == ARCHIVE_EOF)
            return true;
        if (result < ARCHIVE_WARN || header == nullptr) {
            reportFailure(
                path,
                "the archive is damaged after " + std::to_string(entries.size()) + " entries: ",
                reader.get());
            return false;
        }
        ZorArchEntry entry = describe(header);
        entry.refusal = judge.refusalOf(header, entry);
        if (!wholeRefusal.empty())
            entry.refusal = wholeRefusal;
        entries.push_back(std::move(entry));
    }
}

const char* zorarchiverLibarchiveVersion() { return archive_version_details(); }
