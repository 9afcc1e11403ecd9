/*
 * Builds the archive in one pass while recording in the returned ZipFixture what an extraction
 * should yield. Each file is generated in memory, written, then counted and digested from the same
 * buffer, so the expected totals come from the source data and not from reading the archive back.
 */
#include "zip_writer.h"

#include "text.h"
#include "zip_builder.h"

#include <filesystem>
#include <vector>

namespace zorbench {
namespace {

// kZipContentBytes follows from these: 4 * 80 MiB plus 1000 files of about 24 KiB is roughly 344
// MiB. Change them together.
constexpr std::uint64_t kLargeFiles = 4;
constexpr std::uint64_t kLargeFileSize = 80 * kMiB;
constexpr std::uint64_t kSmallFolders = 10;
constexpr std::uint64_t kSmallFiles = 1000;
constexpr std::uint64_t kLongestSmallFile = 48 * 1024;

}  // namespace

ZipFixture writeZip(const std::string& path)
{
    ZipFixture zip;
    zip.path = path;
    testing_support::ZipWriter out(path, "zip:compression=deflate");
    std::vector<unsigned char> data;
    auto add = [&](const std::string& name, std::uint64_t size, std::uint64_t seed) {
        data.resize(static_cast<std::size_t>(size));
        fillText(data.data(), data.size(), seed);
        out.startFile(name, size);
        out.write(data.data(), data.size());
        ++zip.files;
        zip.bytes += size;
        // A sum that may wrap, so files can be checked in any order.
        zip.checksum += checksum(data.data(), data.size());
    };

    out.add(testing_support::folder("large/"));
    for (std::uint64_t i = 0; i < kLargeFiles; ++i)
        add("large/part-" + std::to_string(i) + ".txt", kLargeFileSize, 1000 + i);
    out.add(testing_support::folder("small/"));
    for (std::uint64_t folder = 0; folder < kSmallFolders; ++folder)
        out.add(testing_support::folder("small/d" + std::to_string(folder) + "/"));
    // File 0 has 1 byte and file 1 has 31154. Seeds from 5000 up stay clear of the large files'
    // 1000 to 1003.
    for (std::uint64_t i = 0; i < kSmallFiles; ++i) {
        // Sizes spread over 1 byte to 48 KiB, like the notes and sources of a real bundle.
        const std::uint64_t size = 1 + (i * 2654435761ULL) % kLongestSmallFile;
        add("small/d" + std::to_string(i % kSmallFolders) + "/note-" + std::to_string(i) + ".txt",
            size, 5000 + i);
    }
    out.close();
    // Read after close, since a zip's central directory comes last.
    zip.archiveSize = std::filesystem::file_size(path);
    return zip;
}

}  // namespace zorbench
