/*
 * Builds zips for tests by driving libarchive's writer, and bends finished zips by editing their
 * bytes. ZipWriter keeps one writer and one entry object for its whole life: each entry's header
 * goes out through start, its data through write, and close ends the zip, so calls must come in
 * that order. The patch functions read a whole finished zip into memory, change its central
 * directory records in place and write it back. writeOverlappingZip combines both halves.
 */
#include "zip_builder.h"

#include "entry_names.h"
#include "files.h"
#include "raw_zip.h"

#include <archive.h>
#include <archive_entry.h>

#include <new>
#include <optional>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

ZipEntry file(const std::string& name, const std::string& data, unsigned perm)
{
    return ZipEntry{name, kRegularFile | perm, data, "", ""};
}

ZipEntry folder(const std::string& name, unsigned perm)
{
    return ZipEntry{name, kFolderType | perm, "", "", ""};
}

ZipEntry symbolicLink(const std::string& name, const std::string& target)
{
    return ZipEntry{name, kSymbolicLinkType | 0777, "", target, ""};
}

ZipEntry hardLink(const std::string& name, const std::string& target)
{
    return ZipEntry{name, kRegularFile | 0644, "", "", target};
}

ZipWriter::ZipWriter(const fs::path& zip, const std::string& options, const char* passphrase)
    : path_(zip.string()), writer_(archive_write_new()), entry_(archive_entry_new())
{
    // One allocation can fail while the other succeeds, so both are released; libarchive's free
    // functions accept null.
    if (writer_ == nullptr || entry_ == nullptr) {
        archive_entry_free(entry_);
        archive_write_free(writer_);
        throw std::bad_alloc();
    }
    archive_write_set_format_zip(writer_);
    archive_write_set_options(writer_, "zip:hdrcharset=UTF-8");
    if ((!options.empty() && archive_write_set_options(writer_, options.c_str()) != ARCHIVE_OK) ||
        (passphrase != nullptr &&
         archive_write_set_passphrase(writer_, passphrase) != ARCHIVE_OK) ||
        openForWriting(writer_, zip) != ARCHIVE_OK) {
        // The reason is copied before the writer that owns its text is freed. The destructor does
        // not run when a constructor throws, so both objects are released here.
        const std::string reason = archive_error_string(writer_);
        archive_entry_free(entry_);
        archive_write_free(writer_);
        throw std::runtime_error("cannot write the zip " + path_ + ": " + reason);
    }
}

ZipWriter::~ZipWriter()
{
    // No failure is reported from here, so a caller learns of a late write error only by calling
    // close first.
    archive_entry_free(entry_);
    archive_write_free(writer_);
}

void ZipWriter::add(const ZipEntry& entry, Sizes sizes)
{
    // Only regular files can go without a declared size. A folder made by folder() gets size 0
    // even when Undeclared is asked for.
    const bool declared = sizes == Sizes::Declared || (entry.mode & kTypeBits) != kRegularFile;
    start(entry, declared ? std::optional<std::uint64_t>(entry.data.size()) : std::nullopt);
    write(entry.data.data(), entry.data.size());
}

void ZipWriter::startFile(const std::string& name, std::uint64_t size, unsigned perm)
{
    start(ZipEntry{name, kRegularFile | perm, "", "", ""}, size);
}

void ZipWriter::write(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // libarchive may take fewer bytes than offered: if it takes 6 of 10, the next turn offers
        // the other 4. A result of 0 must fail as well, or the loop would never end.
        const la_ssize_t wrote = archive_write_data(writer_, bytes, size);
        if (wrote <= 0)
            fail(current_);
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
}

void ZipWriter::close()
{
    if (archive_write_close(writer_) != ARCHIVE_OK)
        fail("its central directory");
}

void ZipWriter::start(const ZipEntry& entry, std::optional<std::uint64_t> size)
{
    // Remembered before the header is written, because a later write has no entry at hand to name
    // when it fails.
    current_ = entry.name;
    // The entry object is reused, so without clearing, a link target or size from the previous
    // entry would carry over.
    archive_entry_clear(entry_);
    setEntryText(entry_, EntryText::Path, entry.name);
    // libarchive's mode type is narrower on Windows; zip modes fit it.
    using Mode = decltype(archive_entry_mode(entry_));
    archive_entry_set_mode(entry_, static_cast<Mode>(entry.mode));
    archive_entry_set_mtime(entry_, 1700000000, 0);
    if (!entry.link.empty())
        setEntryText(entry_, EntryText::SymbolicLink, entry.link);
    if (!entry.hardlink.empty())
        setEntryText(entry_, EntryText::HardLink, entry.hardlink);
    // No size is not the same as size 0: the field stays unset for nullopt, while an empty file
    // declares 0.
    if (size)
        archive_entry_set_size(entry_, static_cast<la_int64_t>(*size));
    if (archive_write_header(writer_, entry_) != ARCHIVE_OK)
        fail(entry.name);
}

void ZipWriter::fail(const std::string& subject) const
{
    const char* reason = archive_error_string(writer_);
    throw std::runtime_error("cannot write the zip " + path_ + ", at " + subject + ": " +
                             (reason != nullptr ? reason : "unknown error"));
}

void writeZip(const fs::path& zip, const std::vector<ZipEntry>& entries, const std::string& options,
              const char* passphrase)
{
    ZipWriter writer(zip, options, passphrase);
    for (const ZipEntry& entry : entries)
        writer.add(entry);
    writer.close();
}

void patchCentral(const fs::path& zip, const std::string& name,
                  const std::function<void(std::string& bytes, std::size_t at)>& patch)
{
    std::string bytes = readAll(zip);
    bool found = false;
    // A central record has 46 fixed bytes followed by its name. The bound keeps the fixed part
    // readable and at + 46 a valid position for compare. The scan goes on after a match, so
    // duplicates of the name are patched too.
    for (std::size_t at = 0; at + 46 <= bytes.size(); ++at) {
        if (bytes.compare(at, 4, "PK\x01\x02") != 0)
            continue;
        const auto u8 = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        // Little-endian: bytes 05 01 give 5 | 256 = 261.
        const std::size_t nameLength = u8(at + 28) | (u8(at + 29) << 8);
        if (nameLength == name.size() && bytes.compare(at + 46, nameLength, name) == 0) {
            patch(bytes, at);
            found = true;
        }
    }
    if (!found)
        throw std::runtime_error("no central entry " + name);
    writeAll(zip, bytes);
}

void patchCentralMode(const fs::path& zip, const std::string& name, unsigned mode)
{
    patchCentral(zip, name, [mode](std::string& bytes, std::size_t at) {
        bytes[at + 5] = 3;  // made by Unix: the upper external attributes are its mode
        // The external attributes take four bytes from offset 38, so their upper half starts at
        // 40, low byte first. A FIFO's 010644 is 0x11a4, stored as a4 11.
        bytes[at + 40] = static_cast<char>(mode & 0xff);
        bytes[at + 41] = static_cast<char>((mode >> 8) & 0xff);
    });
}

std::uint32_t get32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Goes from the highest byte down, so 78 56 34 12 gives 0x12345678. The caller must make sure
    // that at + 3 is inside bytes.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void writeOverlappingZip(const fs::path& zip, const fs::path& scratch)
{
    const fs::path alone = scratch / "alone.zip";
    writeZip(alone, {file("inner", "inner data")}, "zip:compression=store");
    const std::string aloneBytes = readAll(alone);
    // The only entry's local record runs from the start up to the central directory. Cutting there
    // also keeps a second central record for inner out of outer's data.
    const std::string record = aloneBytes.substr(0, aloneBytes.find("PK\x01\x02"));
    writeZip(zip, {file("outer", record), file("inner", "inner data")}, "zip:compression=store");
    // Stored data appears byte for byte, and outer is written first, so the first match is the
    // copy in its data, not inner's own local record.
    const std::size_t inside = readAll(zip).find(record);
    if (inside == std::string::npos)
        throw std::runtime_error("the inner record is not stored whole in outer");
    // Offset 42 of a central record holds the position of the entry's local header.
    patchCentral(zip, "inner", [inside](std::string& bytes, std::size_t at) {
        patch32(bytes, at + 42, static_cast<std::uint32_t>(inside));
    });
}

}  // namespace testing_support
