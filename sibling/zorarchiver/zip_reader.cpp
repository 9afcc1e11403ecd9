// The zip reader: extracts a zip archive through libarchive, refusing every entry that could
// write, link or point outside the destination.
#include <zorarchiver.h>

#include "entry_rules.h"
#include "handlers.h"
#include "platform.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <new>
#include <set>
#include <string>

namespace zorarchiver {
namespace {

// Read in large blocks: stored entries then reach the disk in 1 MiB pieces, uncopied.
const std::size_t kReadBlockSize = 1 << 20;

// ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS is left out on purpose: every path handed to the
// writer is the absolute, canonical destination followed by a name that checkEntryName has
// already cleared. ARCHIVE_EXTRACT_SAFE_WRITES is left out too: on a failed entry libarchive
// would still pad its temporary file to size and rename it into place, so Extraction does the
// write-aside-then-rename itself. OWNER, XATTR, ACL and FFLAGS are never restored.
const int kDiskFlags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                       ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT;

struct ReadArchive {
    archive* a = archive_read_new();
    ~ReadArchive() { archive_read_free(a); }
};

struct DiskArchive {
    archive* a = archive_write_disk_new();
    ~DiskArchive() { archive_write_free(a); }
};

// Removes what an entry wrote unless the entry was completed.
struct TemporaryFile {
    std::string path;
    ~TemporaryFile()
    {
        if (!path.empty())
            removeQuietly(path);
    }
};

std::string errorText(archive* a)
{
    const char* text = archive_error_string(a);
    return text != nullptr ? text : "unknown error";
}

// libarchive's ARCHIVE_ERRNO_FILE_FORMAT, private to libarchive: EFTYPE where the system has
// it, else EILSEQ, else EINVAL.
bool isFormatError(int error)
{
#ifdef EFTYPE
    if (error == EFTYPE)
        return true;
#endif
    return error == EILSEQ || error == EINVAL;
}

const char* refusedType(mode_t type)
{
    switch (type) {
    case AE_IFCHR: return "it is a character device; devices are never extracted";
    case AE_IFBLK: return "it is a block device; devices are never extracted";
    case AE_IFIFO: return "it is a FIFO; FIFOs are never extracted";
    case AE_IFSOCK: return "it is a socket; sockets are never extracted";
    default: return "it is of an unknown type";
    }
}

class Extraction {
public:
    Extraction(const std::string& archivePath, const std::string& destination)
        : archivePath_(archivePath), destination_(destination)
    {
    }

    int run();

private:
    enum class Outcome { Done, Skipped, Abort };

    void fail(const std::string& reason)
    {
        ++errors_;
        reportError("zorarchiver: " + archivePath_ + ": " + reason + "\n");
    }
    void refuse(const std::string& name, const std::string& reason)
    {
        fail("entry '" + name + "' refused: " + reason);
    }

    bool openArchive();
    bool prepareDestination();
    Outcome extractEntry(archive_entry* entry);
    Outcome writeEntry(archive_entry* entry, const std::string& raw, const std::string& name);
    Outcome copyData(const std::string& raw, std::uint64_t& bytes);
    std::string summary() const;
    std::string passesThroughLink(const std::string& name) const;
    std::string linkOnDisk(const std::string& name) const;

    const std::string archivePath_;
    const std::string destination_;
    std::string root_;  // the canonical destination
    ReadArchive reader_;
    DiskArchive disk_;
    std::set<std::string> links_;  // names of the symbolic links this extraction made
    std::uint64_t errors_ = 0;
    std::uint64_t entries_ = 0;
    std::uint64_t bytes_ = 0;
};

bool Extraction::openArchive()
{
    const PathStatus status = pathStatus(archivePath_);
    switch (status.kind) {
    case PathKind::Missing: fail("cannot open the archive: " + status.error); return false;
    case PathKind::Unreadable: fail("cannot open the archive: " + status.error); return false;
    case PathKind::Folder: fail("it is a folder, not an archive"); return false;
    case PathKind::Other: fail("it is not a regular file, not an archive"); return false;
    case PathKind::File: break;
    }
    if (status.size == 0) {
        fail("it is empty, not an archive");
        return false;
    }
    if (reader_.a == nullptr || disk_.a == nullptr)
        throw std::bad_alloc();
    archive_read_support_format_zip(reader_.a);
    if (archive_read_open_filename(reader_.a, archivePath_.c_str(), kReadBlockSize) != ARCHIVE_OK) {
        // The format is recognised while opening, so this is where garbage is found.
        fail((isFormatError(archive_errno(reader_.a))
                  ? "it is not a zip archive, or it is damaged: "
                  : "cannot open the archive: ") +
             errorText(reader_.a));
        return false;
    }
    return true;
}

bool Extraction::prepareDestination()
{
    const std::string made = makeFolders(destination_);
    if (!made.empty()) {
        fail("cannot create the destination '" + destination_ + "': " + made);
        return false;
    }
    std::string error;
    root_ = canonicalPath(destination_, error);
    if (root_.empty()) {
        fail("cannot use the destination '" + destination_ + "': " + error);
        return false;
    }
    if (root_ == "/")
        root_.clear();  // names are joined as root_ + "/" + name
    archive_write_disk_set_options(disk_.a, kDiskFlags);
    return true;
}

int Extraction::run()
{
    if (!openArchive())
        return 1;
    bool destinationReady = false;
    for (std::uint64_t index = 1;; ++index) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(reader_.a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r == ARCHIVE_FATAL || (r < ARCHIVE_OK && index == 1 && entry == nullptr)) {
            fail(index == 1 ? "it is not a zip archive, or it is damaged: " + errorText(reader_.a)
                            : "the archive is damaged after " + std::to_string(index - 1) +
                                  " entries: " + errorText(reader_.a));
            break;
        }
        if (!destinationReady) {
            if (!prepareDestination())
                return 1;
            destinationReady = true;
        }
        if (r == ARCHIVE_FAILED) {
            const char* raw = archive_entry_pathname(entry);
            fail("entry " + (raw != nullptr ? "'" + std::string(raw) + "'"
                                            : "#" + std::to_string(index)) +
                 " cannot be read: " + errorText(reader_.a));
            continue;
        }
        if (extractEntry(entry) == Outcome::Abort)
            break;
    }
    if (!destinationReady && (errors_ != 0 || !prepareDestination()))
        return 1;  // an archive without entries still makes its destination
    // Folder modes and times are set last, once nothing more is written into them.
    if (archive_write_close(disk_.a) != ARCHIVE_OK)
        fail("cannot finish the folders: " + errorText(disk_.a));
    reportOutput(summary());
    return errors_ != 0 ? 1 : 0;
}

// "3 entries, 12345 bytes", and after a failure what was still written, so it never reads
// like success.
std::string Extraction::summary() const
{
    std::string text = std::to_string(entries_) + (entries_ == 1 ? " entry, " : " entries, ") +
                       std::to_string(bytes_) + (bytes_ == 1 ? " byte" : " bytes");
    if (errors_ != 0)
        text += "; incomplete: " + std::to_string(errors_) + (errors_ == 1 ? " error" : " errors");
    return text + "\n";
}

std::string Extraction::passesThroughLink(const std::string& name) const
{
    if (links_.empty())
        return std::string();
    for (const std::string& folder : enclosingFolders(name))
        if (links_.count(folder) != 0)
            return folder;
    return std::string();
}

std::string Extraction::linkOnDisk(const std::string& name) const
{
    for (const std::string& folder : enclosingFolders(name))
        if (linkStatus(root_ + "/" + folder).kind == PathKind::Other)
            return folder;
    return std::string();
}

Extraction::Outcome Extraction::extractEntry(archive_entry* entry)
{
    // In the UTF-8 scope the multibyte name is the name's bytes on disk.
    const char* rawName = archive_entry_pathname(entry);
    if (rawName == nullptr)
        rawName = archive_entry_pathname_utf8(entry);
    if (rawName == nullptr) {
        fail("an entry refused: its name cannot be read (" + errorText(reader_.a) + ")");
        return Outcome::Skipped;
    }
    const std::string raw(rawName);
    const NameCheck check = checkEntryName(raw);
    const mode_t type = archive_entry_filetype(entry);
    if (!check.reason.empty()) {
        if (type == AE_IFDIR && check.reason == "it has no name")
            return Outcome::Skipped;  // "./": the destination itself
        refuse(raw, check.reason);
        return Outcome::Skipped;
    }
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
        refuse(raw, refusedType(type));
        return Outcome::Skipped;
    }
    const std::string through = passesThroughLink(check.name);
    if (!through.empty()) {
        refuse(raw, "it passes through the symbolic link '" + through + "'");
        return Outcome::Skipped;
    }
    if (archive_entry_is_encrypted(entry)) {
        fail("entry '" + raw + "' is encrypted and no key was given");
        return Outcome::Skipped;
    }
    return writeEntry(entry, raw, check.name);
}

Extraction::Outcome Extraction::writeEntry(archive_entry* entry, const std::string& raw,
                                           const std::string& name)
{
    const mode_t type = archive_entry_filetype(entry);
    const std::string finalPath = root_ + "/" + name;
    std::string shown = name;

    const char* hardlink = archive_entry_hardlink(entry);
    if (hardlink != nullptr) {
        // The zip reader makes no hard links; should one come, it may only join a file that
        // this archive already put inside the destination.
        const NameCheck target = checkEntryName(hardlink);
        std::string reason = target.reason;
        if (reason.empty() && !passesThroughLink(target.name).empty())
            reason = "it passes through a symbolic link";
        if (reason.empty() && linkStatus(root_ + "/" + target.name).kind != PathKind::File)
            reason = "it is no file inside the destination";
        if (!reason.empty()) {
            refuse(raw, "its hard link target '" + std::string(hardlink) + "': " + reason);
            return Outcome::Skipped;
        }
        archive_entry_copy_hardlink(entry, (root_ + "/" + target.name).c_str());
    }
    if (type == AE_IFLNK) {
        const char* rawTarget = archive_entry_symlink(entry);
        if (rawTarget == nullptr)
            rawTarget = archive_entry_symlink_utf8(entry);
        std::string target = rawTarget != nullptr ? rawTarget : "";
        const std::string reason = checkLinkTarget(name, target);
        if (!reason.empty()) {
            refuse(raw, reason);
            return Outcome::Skipped;
        }
        archive_entry_copy_symlink(entry, target.c_str());
        shown += " -> " + target;
    }

    // Never set-user-ID, set-group-ID or sticky; never the archive's owner.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    archive_entry_set_uid(entry, 0);
    archive_entry_set_gid(entry, 0);
    archive_entry_copy_uname(entry, nullptr);
    archive_entry_copy_gname(entry, nullptr);

    // A file or link that would replace something is made aside and renamed into place only
    // when complete, so a failed entry never spoils what stood there; one with nothing in its
    // way is made in place, as ARCHIVE_EXTRACT_SAFE_WRITES does, and removed if it fails.
    // Folders are made where they belong.
    TemporaryFile temporary;
    const bool aside = type != AE_IFDIR && linkStatus(finalPath).kind != PathKind::Missing;
    if (type != AE_IFDIR)
        temporary.path = aside ? parentOf(finalPath) + "/" + temporaryName() : finalPath;
    archive_entry_copy_pathname(entry, type == AE_IFDIR ? finalPath.c_str()
                                                        : temporary.path.c_str());

    int r = archive_write_header(disk_.a, entry);
    if (r < ARCHIVE_WARN) {
        // ARCHIVE_EXTRACT_SECURE_SYMLINKS refuses links already in the destination; name the
        // link rather than libarchive's path of the temporary file.
        const std::string link = linkOnDisk(name);
        if (!link.empty())
            refuse(raw, "it passes through the symbolic link '" + link + "' in the destination");
        else
            fail("entry '" + raw + "' cannot be written: " + errorText(disk_.a));
        return r == ARCHIVE_FATAL ? Outcome::Abort : Outcome::Skipped;
    }
    if (r == ARCHIVE_WARN)
        reportError("zorarchiver: " + archivePath_ + ": entry '" + raw +
                    "': warning: " + errorText(disk_.a) + "\n");

    std::uint64_t bytes = 0;
    Outcome outcome = Outcome::Done;
    if (type == AE_IFREG)
        outcome = copyData(raw, bytes);
    r = archive_write_finish_entry(disk_.a);
    if (outcome == Outcome::Done && r < ARCHIVE_WARN) {
        fail("entry '" + raw + "' cannot be written: " + errorText(disk_.a));
        outcome = r == ARCHIVE_FATAL ? Outcome::Abort : Outcome::Skipped;
    }
    if (outcome != Outcome::Done)
        return outcome;

    if (aside) {
        const std::string error = replaceWith(temporary.path, finalPath);
        if (!error.empty()) {
            fail("entry '" + raw + "' cannot be put in place: " + error);
            return Outcome::Skipped;
        }
    }
    temporary.path.clear();
    if (type == AE_IFLNK)
        links_.insert(name);
    else
        links_.erase(name);
    ++entries_;
    bytes_ += bytes;
    reportOutput(type == AE_IFDIR   ? "   creating: " + shown + "/\n"
                 : type == AE_IFLNK ? "    linking: " + shown + "\n"
                                    : "  inflating: " + shown + "\n");
    return Outcome::Done;
}

// Blocks pass straight from libarchive's buffers to the disk writer.
Extraction::Outcome Extraction::copyData(const std::string& raw, std::uint64_t& bytes)
{
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(reader_.a, &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            return Outcome::Done;
        if (r != ARCHIVE_OK) {
            const bool encrypted = archive_read_has_encrypted_entries(reader_.a) > 0;
            fail("entry '" + raw + (encrypted ? "' cannot be decrypted: "
                                              : "' is damaged or truncated: ") +
                 errorText(reader_.a));
            return r == ARCHIVE_FATAL ? Outcome::Abort : Outcome::Skipped;
        }
        const la_ssize_t written = archive_write_data_block(disk_.a, block, size, offset);
        if (written < ARCHIVE_OK) {
            fail("entry '" + raw + "' cannot be written: " + errorText(disk_.a));
            return written == ARCHIVE_FATAL ? Outcome::Abort : Outcome::Skipped;
        }
        bytes += size;
    }
}

// The folder for extract(): the archive's name without its last extension, beside it.
std::string besideFolderFor(const std::string& archivePath)
{
    std::string path = archivePath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string parent = parentOf(path);
    const std::string name = lastComponent(path);
    const std::string::size_type dot = name.find_last_of('.');
    // "pack" and ".zor" have no extension to drop: they give "pack.d" and ".zor.d".
    const std::string stem =
        dot == std::string::npos || dot == 0 ? name + ".d" : name.substr(0, dot);
    if (parent.empty())
        return stem;
    return parent == "/" ? "/" + stem : parent + "/" + stem;
}

int guarded(const char* archivePath, const char* destination)
{
    const std::string shownArchive = archivePath != nullptr ? archivePath : "(no archive)";
    try {
        if (archivePath == nullptr || *archivePath == '\0') {
            reportError("zorarchiver: " + shownArchive + ": no archive was given\n");
            return 1;
        }
        if (destination == nullptr || *destination == '\0') {
            reportError("zorarchiver: " + shownArchive + ": no destination was given\n");
            return 1;
        }
        Utf8NamesScope utf8Names;
        Extraction extraction(archivePath, destination);
        return extraction.run();
    } catch (const std::exception& e) {
        reportError("zorarchiver: " + shownArchive + ": extraction stopped: " + e.what() + "\n");
    } catch (...) {
        reportError("zorarchiver: " + shownArchive + ": extraction stopped: unknown exception\n");
    }
    return 1;
}

class ZipReader final : public ZorArchReader {
public:
    const char* formatName() const override { return "zip"; }

    int extractTo(const char* archivePath, const char* destination) override
    {
        return guarded(archivePath, destination);
    }

    int extract(const char* archivePath) override
    {
        try {
            if (archivePath == nullptr || *archivePath == '\0')
                return guarded(archivePath, "");
            return guarded(archivePath, besideFolderFor(archivePath).c_str());
        } catch (...) {
            reportError("zorarchiver: " + std::string(archivePath) + ": extraction stopped\n");
            return 1;
        }
    }
};

}  // namespace
}  // namespace zorarchiver

ZorArchReader* getZipReader()
{
    return new (std::nothrow) zorarchiver::ZipReader();
}
