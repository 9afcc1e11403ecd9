// Times zorarchiver's extraction of a ~200 MiB zip against libarchive's archive_read_extract
// with the same flags. Usage: zorarchiver_speed <scratch folder> [rounds]
#include "zip_builder.h"

#include <zorarchiver.h>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Makes 8 files of 22 MiB and 3000 of 8 KiB, 176 + 23.4 or about 199 MiB before compression: the
// large ones weigh on throughput, the small ones on the cost per file.
void makeZip(const fs::path& zip)
{
    testing_support::ZipWriter writer(zip);
    // The fixed seed gives the same contents whenever the zip is made anew, so timings can be
    // compared.
    std::mt19937 random(5);
    // Half random (stored as deflate that does not shrink), half text-like.
    std::string block(1 << 20, '\0');
    const auto add = [&](const std::string& name, std::size_t size, bool noisy) {
        writer.startFile(name, size);
        for (std::size_t done = 0; done < size;) {
            // A large file goes out in 22 full blocks; a small one takes a single write of 8192
            // bytes.
            const std::size_t n = std::min(block.size(), size - done);
            for (std::size_t i = 0; i < n; ++i)
                block[i] =
                    noisy ? static_cast<char>(random()) : "the quick brown fox "[random() % 20];
            writer.write(block.data(), n);
            done += n;
        }
    };
    for (int i = 0; i < 8; ++i)
        add("big/file" + std::to_string(i) + ".bin", 22u << 20, i % 2 == 0);
    // 100 files in each of 30 folders. As 30 is even, i % 30 is even when i is, so a folder holds
    // either random files or text-like ones, not both.
    for (int i = 0; i < 3000; ++i)
        add("small/d" + std::to_string(i % 30) + "/f" + std::to_string(i) + ".txt", 8192,
            i % 2 == 0);
    writer.close();
}

// libarchive's own way, the destination prefixed to each name (no chdir).
int baseline(const fs::path& zip, const fs::path& dest)
{
    const int flags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                      ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                      ARCHIVE_EXTRACT_SAFE_WRITES;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, zip.string().c_str(), 1 << 20) != ARCHIVE_OK)
        return 1;
    fs::create_directories(dest);
    // canonical needs an existing path, so the folder is made first. It also removes links and
    // ".." from the prefix, which the two SECURE flags would otherwise object to in every name.
    const std::string root = fs::canonical(dest).string();
    archive_entry* e;
    int r;
    while ((r = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
        archive_entry_copy_pathname(e, (root + "/" + archive_entry_pathname(e)).c_str());
        if (archive_read_extract(a, e, flags) != ARCHIVE_OK)
            std::fprintf(stderr, "%s\n", archive_error_string(a));
    }
    archive_read_free(a);
    // r still holds the status that ended the loop: the end of the archive is success, while a
    // warning or an error on a header is not.
    return r == ARCHIVE_EOF ? 0 : 1;
}

// The steady clock does not jump when the system's time is set.
double seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <scratch folder> [rounds]\n", argv[0]);
        return 2;
    }
    const fs::path scratch = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    fs::create_directories(scratch);
    const fs::path zip = scratch / "speed.zip";
    // The zip is kept between runs and used as it is; after a change to makeZip it has to be
    // deleted by hand.
    if (!fs::exists(zip))
        makeZip(zip);
    std::printf("zip: %.1f MiB\n", static_cast<double>(fs::file_size(zip)) / (1 << 20));
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        // Both start each round without a destination, and the removal stays outside the timed
        // part.
        fs::remove_all(scratch / "a");
        fs::remove_all(scratch / "b");
        const auto runTheirs = [&] {
            theirs.push_back(seconds([&] { baseline(zip, scratch / "b"); }));
        };
        const auto runOurs = [&] {
            ours.push_back(seconds([&] {
                // Making and destroying the reader is timed too, as baseline's own set-up and
                // clean-up are.
                std::unique_ptr<ZorArchReader> reader(getZipReader());
                if (reader->extractTo(zip.string().c_str(), (scratch / "a").string().c_str()) != 0)
                    std::fprintf(stderr, "zorarchiver failed\n");
            }));
        };
        // Alternate the order, so that neither always runs on the other's dirty pages.
        if (round % 2 == 0) {
            runTheirs();
            runOurs();
        } else {
            runOurs();
            runTheirs();
        }
    }
    // The middle of the sorted times is the median, index 2 of 5; one slow round does not move it
    // much. For an even count it is the upper of the two middle ones.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    const double o = ours[ours.size() / 2], t = theirs[theirs.size() / 2];
    // A ratio below 1 means that zorarchiver was the faster.
    std::printf("median of %d: zorarchiver %.3f s, archive_read_extract %.3f s, ratio %.3f\n",
                rounds, o, t, o / t);
    fs::remove_all(scratch / "a");
    fs::remove_all(scratch / "b");
    return 0;
}
