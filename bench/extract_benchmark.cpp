// Extracting a zip: zorrtExtractZor by path and from a stream against libarchive's own
// extraction of the same archive with the same disk flags.
#include "benchmarks.h"
#include "fixtures.h"
#include "silent_handlers.h"
#include "text.h"

#include <archive.h>
#include <archive_entry.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zorbench {
namespace {

// What zorarchiver passes to libarchive's disk writer, and its read block size.
constexpr int kDiskFlags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                           ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT;
constexpr std::size_t kReadBlockSize = 1 << 20;

// Owns one libarchive reader and frees it on every way out of the function that holds it. Copying
// is deleted because two owners would free the same handle twice.
struct ReadArchive {
    archive* a = archive_read_new();
    ReadArchive() = default;
    ReadArchive(const ReadArchive&) = delete;
    ReadArchive& operator=(const ReadArchive&) = delete;
    ~ReadArchive() { archive_read_free(a); }
};

// The text belongs to the archive handle and is null when no message is set. It is copied into a
// string because the handle is freed before the caller reads the error.
std::string archiveError(archive* a)
{
    const char* text = archive_error_string(a);
    return text != nullptr ? text : "unknown error";
}

// Takes the entries in archive order and moves each name under destination before writing it. Any
// header status but ARCHIVE_OK ends the loop, and only ARCHIVE_EOF then counts as success, so an
// unreadable header is not taken for the end of the archive.
bool extractWithLibarchive(const ZipFixture& zip, const std::string& destination,
                           std::string& error)
{
    ReadArchive reader;
    archive_read_support_format_zip(reader.a);
    if (archive_read_open_filename(reader.a, zip.path.c_str(), kReadBlockSize) != ARCHIVE_OK) {
        error = "libarchive cannot open " + zip.path + ": " + archiveError(reader.a);
        return false;
    }
    archive_entry* entry = nullptr;
    int r = ARCHIVE_OK;
    while ((r = archive_read_next_header(reader.a, &entry)) == ARCHIVE_OK) {
        // An entry named "a/b.txt" with destination "/tmp/x" becomes "/tmp/x/a/b.txt". Without the
        // prefix a relative name would be extracted into the working directory.
        const std::string path = destination + "/" + archive_entry_pathname(entry);
        archive_entry_copy_pathname(entry, path.c_str());
        // libarchive's error codes are negative and lower as they get worse, so a warning passes
        // and ARCHIVE_FAILED or ARCHIVE_FATAL stops the extraction.
        if (archive_read_extract(reader.a, entry, kDiskFlags) < ARCHIVE_WARN) {
            error = "libarchive cannot extract " + path + ": " + archiveError(reader.a);
            return false;
        }
    }
    if (r != ARCHIVE_EOF) {
        error = "libarchive cannot read " + zip.path + ": " + archiveError(reader.a);
        return false;
    }
    return true;
}

bool extractByPath(const ZipFixture& zip, const std::string& destination, std::string& error)
{
    if (zorrtExtractZor(zip.path.c_str(), destination.c_str()))
        return true;
    error = "zorrtExtractZor failed on " + zip.path + ": " + takeLastError();
    return false;
}

bool extractFromStream(const ZipFixture& zip, const std::string& destination, std::string& error)
{
    std::ifstream archive(zip.path, std::ios::binary);
    if (zorrtExtractZor(&archive, destination.c_str()))
        return true;
    error = "zorrtExtractZor failed on a stream of " + zip.path + ": " + takeLastError();
    return false;
}

// The error_code overload reports through its argument instead of throwing, and a tree that does
// not exist is no error, so this can run before the first extraction.
void removeTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Compares three totals with the fixture's: regular files, their bytes and the sum of their
// checksums. A sum does not depend on the order in which the directory walk meets the files. A
// missing destination makes the iterator throw, which measureExtract catches.
bool holdsArchiveContents(const ZipFixture& zip, const std::string& destination, std::string& error)
{
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t sum = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(destination)) {
        if (!item.is_regular_file())
            continue;
        std::vector<unsigned char> data(static_cast<std::size_t>(item.file_size()));
        std::ifstream in(item.path(), std::ios::binary);
        in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // The unread file stays out of the totals, so the comparison below sees one file too few.
        if (!in)
            break;
        ++files;
        bytes += data.size();
        sum += checksum(data.data(), data.size());
    }
    if (files == zip.files && bytes == zip.bytes && sum == zip.checksum)
        return true;
    error = "the extracted files in " + destination + " differ from the archive's";
    return false;
}

using ExtractCall = bool (*)(const ZipFixture&, const std::string&, std::string&);

// Extracts once and checks the result, then times further extractions without checking their
// contents. The destination is removed after each one, so every call starts with no files to
// overwrite. An exception marks only this case as failed and lets the other benchmarks go on.
void measureExtract(benchmark::State& state, ExtractCall call)
{
    try {
        const ZipFixture& zip = Fixtures::get().zipArchive();
        const std::string destination = Fixtures::get().scratchPath("extracted");
        std::string error;
        removeTree(destination);
        // Also warms the page cache for this side, just before it is timed.
        const bool extracted =
            call(zip, destination, error) && holdsArchiveContents(zip, destination, error);
        removeTree(destination);
        if (!extracted) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            const bool done = call(zip, destination, error);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            // The registration asks for manual time, so this value is reported and not the loop's
            // own clock.
            state.SetIterationTime(took.count());
            // Removing the files is no part of either side's work.
            removeTree(destination);
            // Looked at only after the removal, so a failed extraction leaves no files for the
            // next run. SkipWithError does not end the loop by itself, hence the break.
            if (!done) {
                state.SkipWithError(error.c_str());
                break;
            }
        }
        state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(zip.bytes));
        state.counters["archive_MiB"] = static_cast<double>(zip.archiveSize) / kMiB;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void registerExtract(const std::string& name, ExtractCall call)
{
    benchmark::RegisterBenchmark(name.c_str(), measureExtract, call)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        // Two seconds each: a fixed count spares the calibration runs.
        ->Iterations(2)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
}

}  // namespace

void registerExtractBenchmarks(std::vector<Comparison>& comparisons)
{
    // Both comparisons share this baseline. The reporter finds medians by these exact strings, so
    // a name changed in a registration must change in its Comparison too.
    const std::string baseline = "extract/baseline";
    registerExtract(baseline, extractWithLibarchive);
    registerExtract("extract/zorrt-path", extractByPath);
    registerExtract("extract/zorrt-stream", extractFromStream);
    // The goal of 1.10 lets the library take 11 ms where the baseline takes 10. The memory limit
    // is 0 because measureExtract records no peak.
    comparisons.push_back({"extract by path", "extract/zorrt-path", baseline, 1.10, 0});
    comparisons.push_back({"extract from a stream", "extract/zorrt-stream", baseline, 1.25, 0});
}

}  // namespace zorbench
