#include "zip_writer.h"

#include "text.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zorbench {
namespace {

constexpr std::uint64_t kLargeFiles = 4;
constexpr std::uint64_t kLargeFileSize = 80 * kMiB;
constexpr std::uint64_t kSmallFolders = 10;
constexpr std::uint64_t kSmallFiles = 1000;
constexpr std::uint64_t kLongestSmallFile = 48 * 1024;
constexpr time_t kModified = 1700000000;

class ZipOutput {
public:
    explicit ZipOutput(const std::string& path) : path_(path)
    {
        if (a_ == nullptr || entry_ == nullptr)
            throw std::bad_alloc();
        if (archive_write_set_format_zip(a_) != ARCHIVE_OK ||
            archive_write_zip_set_compression_deflate(a_) != ARCHIVE_OK ||
            archive_write_open_filename(a_, path.c_str()) != ARCHIVE_OK)
            fail();
    }
    ~ZipOutput()
    {
        archive_entry_free(entry_);
        archive_write_free(a_);
    }
    ZipOutput(const ZipOutput&) = delete;
    ZipOutput& operator=(const ZipOutput&) = delete;

    void addFolder(const std::string& name)
    {
        start(name, AE_IFDIR, 0755, 0);
        finish();
    }

    void addFile(const std::string& name, const std::vector<unsigned char>& data)
    {
        start(name, AE_IFREG, 0644, data.size());
        std::size_t at = 0;
        while (at < data.size()) {
            const la_ssize_t wrote = archive_write_data(a_, data.data() + at, data.size() - at);
            if (wrote <= 0)
                fail();
            at += static_cast<std::size_t>(wrote);
        }
        finish();
    }

    void close()
    {
        if (archive_write_close(a_) != ARCHIVE_OK)
            fail();
    }

private:
    void start(const std::string& name, mode_t type, mode_t perm, std::uint64_t size)
    {
        archive_entry_clear(entry_);
        archive_entry_set_pathname(entry_, name.c_str());
        archive_entry_set_filetype(entry_, type);
        archive_entry_set_perm(entry_, perm);
        archive_entry_set_size(entry_, static_cast<la_int64_t>(size));
        archive_entry_set_mtime(entry_, kModified, 0);
        if (archive_write_header(a_, entry_) != ARCHIVE_OK)
            fail();
    }

    void finish()
    {
        if (archive_write_finish_entry(a_) != ARCHIVE_OK)
            fail();
    }

    [[noreturn]] void fail() const
    {
        const char* reason = archive_error_string(a_);
        throw std::runtime_error("cannot write the zip fixture " + path_ + ": " +
                                 (reason != nullptr ? reason : "unknown error"));
    }

    std::string path_;
    archive* a_ = archive_write_new();
    archive_entry* entry_ = archive_entry_new();
};

std::uint64_t fileSize(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot measure " + path);
    return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

ZipFixture writeZip(const std::string& path)
{
    ZipFixture zip;
    zip.path = path;
    ZipOutput out(path);
    std::vector<unsigned char> data;
    auto add = [&](const std::string& name, std::uint64_t size, std::uint64_t seed) {
        data.resize(static_cast<std::size_t>(size));
        fillText(data.data(), data.size(), seed);
        out.addFile(name, data);
        ++zip.files;
        zip.bytes += size;
        zip.checksum += checksum(data.data(), data.size());
    };

    out.addFolder("large/");
    for (std::uint64_t i = 0; i < kLargeFiles; ++i)
        add("large/part-" + std::to_string(i) + ".txt", kLargeFileSize, 1000 + i);
    out.addFolder("small/");
    for (std::uint64_t folder = 0; folder < kSmallFolders; ++folder)
        out.addFolder("small/d" + std::to_string(folder) + "/");
    for (std::uint64_t i = 0; i < kSmallFiles; ++i) {
        // Sizes spread over 1 byte to 48 KiB, like the notes and sources of a real bundle.
        const std::uint64_t size = 1 + (i * 2654435761ULL) % kLongestSmallFile;
        add("small/d" + std::to_string(i % kSmallFolders) + "/note-" + std::to_string(i) + ".txt",
            size, 5000 + i);
    }
    out.close();
    zip.archiveSize = fileSize(path);
    return zip;
}

}  // namespace zorbench
