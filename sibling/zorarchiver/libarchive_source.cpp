/*
 * Presents a libarchive reader as a source of entries. The constructor enables a format, open()
 * connects the callbacks of Input to an ArchiveFile, and next() and readBlock() then turn
 * libarchive's return codes into Next and Block values. Input keeps its own position and reads the
 * file by offset. The file is held by pointer, so it must outlive the reading.
 */
#include "libarchive_source.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

namespace zorarchiver {
namespace {

// Read in large blocks: stored entries then reach the disk in 1 MiB pieces, uncopied.
const std::size_t kReadBlockSize = 1 << 20;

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

// A type of 0, which an entry has when none was set, falls to Unknown like other unlisted values.
EntryType typeOf(mode_t type)
{
    switch (type) {
    case AE_IFREG: return EntryType::File;
    case AE_IFDIR: return EntryType::Folder;
    case AE_IFLNK: return EntryType::SymbolicLink;
    case AE_IFCHR: return EntryType::CharacterDevice;
    case AE_IFBLK: return EntryType::BlockDevice;
    case AE_IFIFO: return EntryType::Fifo;
    case AE_IFSOCK: return EntryType::Socket;
    default: return EntryType::Unknown;
    }
}

}  // namespace

// Times that are not set, and the link target of anything but a symbolic link, are left as they
// were in to, so a reused Entry would keep old values.
void describeEntry(archive_entry* from, Entry& to)
{
    to.name = entryPathname(from);
    to.type = typeOf(archive_entry_filetype(from));
    to.permissions = static_cast<unsigned>(archive_entry_perm(from));
    // A missing or negative size counts as undeclared and becomes 0; cast to unsigned, -1 would be
    // an enormous size.
    to.sizeDeclared = archive_entry_size_is_set(from) != 0 && archive_entry_size(from) >= 0;
    to.size = to.sizeDeclared ? static_cast<std::uint64_t>(archive_entry_size(from)) : 0;
    if (to.type == EntryType::SymbolicLink)
        to.linkTarget = entrySymlink(from);
    to.hardLinkTarget = entryHardlink(from);
    to.encrypted = archive_entry_is_encrypted(from) != 0;
    if (archive_entry_mtime_is_set(from)) {
        to.times.modifiedSet = true;
        to.times.modifiedSeconds = archive_entry_mtime(from);
        to.times.modifiedNanoseconds = archive_entry_mtime_nsec(from);
    }
    if (archive_entry_atime_is_set(from)) {
        to.times.accessedSet = true;
        to.times.accessedSeconds = archive_entry_atime(from);
        to.times.accessedNanoseconds = archive_entry_atime_nsec(from);
    }
}

// The reading position of one source; the file's descriptor is shared and never moved.
struct LibarchiveSource::Input {
    const ArchiveFile* file = nullptr;
    std::uint64_t position = 0;
    // One buffer serves every read, so a block handed to libarchive holds only until its next read
    // callback.
    std::unique_ptr<unsigned char[]> buffer{new unsigned char[kReadBlockSize]};

    // Returns the next block, and 0 at the end, which libarchive takes as end of file. A file of
    // 2.5 MiB gives 1 MiB, 1 MiB, 0.5 MiB, then 0.
    static la_ssize_t read(archive* a, void* self, const void** data)
    {
        Input& in = *static_cast<Input*>(self);
        const std::uint64_t size = in.file->size();
        // A seek may have left the position past the end; testing for that first keeps size -
        // position from wrapping round.
        const std::size_t length = in.position >= size
                                       ? 0
                                       : static_cast<std::size_t>(std::min<std::uint64_t>(
                                             kReadBlockSize, size - in.position));
        // Cleared so that an error left by some earlier call is not blamed on this read; if readAt
        // fails without setting errno, EIO stands in.
        errno = 0;
        if (length != 0 && !in.file->readAt(in.position, in.buffer.get(), length)) {
            archive_set_error(a, errno != 0 ? errno : EIO, "cannot read the archive");
            return -1;
        }
        in.position += length;
        *data = in.buffer.get();
        return static_cast<la_ssize_t>(length);
    }

    // With a size of 1000, an offset of -22 from SEEK_END moves to 978. A target before the start
    // is refused, while one past the end is accepted and the next read returns 0.
    static la_int64_t seek(archive*, void* self, la_int64_t offset, int whence)
    {
        Input& in = *static_cast<Input*>(self);
        const la_int64_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? static_cast<la_int64_t>(in.position)
                                                     : static_cast<la_int64_t>(in.file->size());
        if (base + offset < 0)
            return ARCHIVE_FATAL;
        in.position = static_cast<std::uint64_t>(base + offset);
        return static_cast<la_int64_t>(in.position);
    }

    // Moves at most to the end and returns the distance really moved: at 900 of 1000 bytes, a
    // request for 4096 gives 100.
    static la_int64_t skip(archive*, void* self, la_int64_t request)
    {
        Input& in = *static_cast<Input*>(self);
        const std::uint64_t size = in.file->size();
        const std::uint64_t left = in.position >= size ? 0 : size - in.position;
        const std::uint64_t step =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(request), left);
        in.position += step;
        return static_cast<la_int64_t>(step);
    }
};

LibarchiveSource::LibarchiveSource(int (*enableFormat)(archive*), const char* formatName)
    : archive_(archive_read_new()), formatName_(formatName)
{
    if (archive_ == nullptr)
        throw std::bad_alloc();
    enableFormat(archive_);
}

// The body runs before the members are destroyed, so the Input that libarchive points to is still
// alive while the archive is closed and freed.
LibarchiveSource::~LibarchiveSource() { archive_read_free(archive_); }

bool LibarchiveSource::open(const ArchiveFile& file, std::string& reason)
{
    // Made on the heap because libarchive keeps its address as callback data for as long as it
    // reads.
    input_.reset(new Input);
    input_->file = &file;
    archive_read_set_read_callback(archive_, &Input::read);
    archive_read_set_seek_callback(archive_, &Input::seek);
    archive_read_set_skip_callback(archive_, &Input::skip);
    archive_read_set_callback_data(archive_, input_.get());
    // A warning counts as failure here too, since only ARCHIVE_OK passes.
    if (archive_read_open1(archive_) == ARCHIVE_OK)
        return true;
    // The format is recognised while opening, so this is where garbage is found.
    reason = (isFormatError(archive_errno(archive_))
                  ? std::string("it is not a ") + formatName_ + " archive, or it is damaged: "
                  : std::string("cannot open the archive: ")) +
             errorText();
    return false;
}

// Reads the next header and fills entry from it. ARCHIVE_WARN still gives Next::Entry, as the
// header is usable.
EntrySource::Next LibarchiveSource::next(Entry& entry)
{
    archive_entry* header = nullptr;
    const int r = archive_read_next_header(archive_, &header);
    const bool first = first_;
    first_ = false;
    if (r == ARCHIVE_EOF)
        return Next::End;
    // A fatal error ends the reading at any point. A lesser one counts as damage to the archive
    // only on the first call, and only when no header came with it.
    if (r == ARCHIVE_FATAL || (r < ARCHIVE_OK && first && header == nullptr))
        return Next::Damaged;
    if (header != nullptr)
        describeEntry(header, entry);
    // ARCHIVE_FAILED concerns this entry alone, so the caller may go on to the next; entry has
    // been filled in if there was a header.
    return r == ARCHIVE_FAILED ? Next::Unreadable : Next::Entry;
}

// data points into memory that libarchive owns, good only until the next call on the archive.
// Offsets may jump ahead where a sparse entry has a hole.
EntrySource::Block LibarchiveSource::readBlock(const void*& data, std::size_t& size,
                                               std::uint64_t& offset)
{
    la_int64_t at = 0;
    size_t length = 0;
    const int r = archive_read_data_block(archive_, &data, &length, &at);
    size = length;
    offset = at < 0 ? 0 : static_cast<std::uint64_t>(at);
    if (r == ARCHIVE_EOF)
        return Block::End;
    if (r == ARCHIVE_OK)
        return Block::Data;
    // Fatal means the archive cannot be read on; other codes, a warning included, become Failed,
    // so their block is not passed off as good data.
    return r == ARCHIVE_FATAL ? Block::Fatal : Block::Failed;
}

std::string LibarchiveSource::errorText() const
{
    const char* text = archive_error_string(archive_);
    return text != nullptr ? text : "unknown error";
}

bool LibarchiveSource::isEncrypted() const
{
    // libarchive answers with negative values when it cannot tell, or not yet, so only a positive
    // one counts, and the answer can change as more headers are read.
    return archive_read_has_encrypted_entries(archive_) > 0;
}

}  // namespace zorarchiver
