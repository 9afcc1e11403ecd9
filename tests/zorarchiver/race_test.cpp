// Another local user swaps a folder of the destination for a link to an outside folder while
// an archive extracts: nothing may land outside, and every entry that could not be written
// safely is reported.
#include "test_platform.h"
#include "zip_fixture.h"

#include <zorarchiver/formats/zip/zip_reader.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace zortest;

namespace {

const int kEntries = 30000;

struct RaceCase {
    const char* label;
    const char* suffix;  // entry i is "sub/<i><suffix>"
    zorarchiver::DestinationOptions options;
};

std::ostream& operator<<(std::ostream& os, const RaceCase& c) { return os << c.label; }

// Keeps exchanging dest/sub and a link to outside, atomically, until told to stop; sub is the
// real folder again when it returns. The link is made first: made() says whether it could be.
class Swapper {
public:
    Swapper(const fs::path& dest, const fs::path& outside)
        : sub_(dest / "sub"), link_(dest / "sub.link")
    {
        made_ = makeFolderLink(link_, outside, why_);
        if (made_)
            thread_ = std::thread([this] { run(); });
    }
    bool made() const { return made_; }
    const std::string& why() const { return why_; }
    ~Swapper() { stop(); }

    std::size_t stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return swaps_;
    }

private:
    bool exchange() { return exchangeNames(sub_, link_); }
    void run()
    {
        while (!stop_) {
            if (!exchange())
                continue;  // the extraction has not made sub yet
            std::this_thread::yield();
            while (!exchange()) {
            }
            ++swaps_;
        }
    }

    const fs::path sub_, link_;
    bool made_ = false;
    std::string why_;
    std::atomic<bool> stop_{false};
    std::size_t swaps_ = 0;
    std::thread thread_;
};

class ZorarchiverRace : public ::testing::TestWithParam<RaceCase> {};

}  // namespace

TEST_P(ZorarchiverRace, NothingLandsOutsideAndEveryRefusalIsReported)
{
    const RaceCase& c = GetParam();
    TempFolder tmp;
    const fs::path dest = tmp / "dest";
    const fs::path outside = tmp / "outside";
    fs::create_directories(dest);
    fs::create_directories(outside);
    std::vector<ZipEntry> entries;
    for (int i = 0; i < kEntries; ++i)
        entries.push_back(file("sub/" + std::to_string(i) + c.suffix, "x"));
    writeZip(tmp / "race.zip", entries, "zip:compression=store");

    Capture capture;
    int result;
    std::size_t swaps;
    {
        Swapper swapper(dest, outside);
        if (!swapper.made())
            GTEST_SKIP() << "no link to a folder can be made here: " << swapper.why();
        std::unique_ptr<ZorArchReader> reader(zorarchiver::makeZipReader(c.options));
        result = reader->extractTo((tmp / "race.zip").string().c_str(), dest.string().c_str());
        swaps = swapper.stop();
    }
    EXPECT_GT(swaps, 0u);
    EXPECT_TRUE(listTree(outside).empty());

    std::size_t refusals = 0;
    for (const std::string& error : capture.errors) {
        EXPECT_NE(error.find("' refused: it passes through the symbolic link 'sub' in the "
                             "destination\n"),
                  std::string::npos)
            << error;
        ++refusals;
    }
    ASSERT_FALSE(capture.output.empty());
    const unsigned long summarised = std::strtoul(capture.output.back().c_str(), nullptr, 10);
    EXPECT_EQ(refusals + summarised, static_cast<std::size_t>(kEntries)) << capture.output.back();
    EXPECT_EQ(result != 0, refusals != 0);

    // What the summary counts is in the destination, and only there.
    std::size_t files = 0;
    for (const std::string& name : listTree(dest))
        if (name.back() != '/' && !fs::is_symlink(dest / name))
            ++files;
    EXPECT_EQ(files, summarised);
    std::cout << c.label << ": " << swaps << " swaps, " << refusals << " refusals\n";
}

INSTANTIATE_TEST_SUITE_P(Layouts, ZorarchiverRace,
                         ::testing::Values(RaceCase{"FilesInOneFolder", "", {}},
                                           RaceCase{"FolderPerEntry", "/f", {}},
                                           RaceCase{"FolderPerEntryWalked", "/f", {false, true}}),
                         [](const ::testing::TestParamInfo<RaceCase>& info) {
                             return std::string(info.param.label);
                         });

// Folder modes and times are set last, by then through a link the attacker made: the folder
// is reported and the link's target keeps its mode and times.
TEST(ZorarchiverRaceAtTheEnd, AFolderSwappedBeforeItsModeIsSetIsReportedNotFollowed)
{
    TempFolder tmp;
    const fs::path dest = tmp / "dest";
    const fs::path outside = tmp / "outside";
    fs::create_directories(outside);
    fs::permissions(outside, fs::perms::owner_all);
    writeZip(tmp / "late.zip", {folder("sub/", 0755), file("sub/f", "x"), file("last", "y")});

    Capture capture;
    bool linked = false;
    std::string why;
    // Called on the extracting thread right after the last entry, before the folders are done.
    set_zorarchiver_output_handler([&](const char* text) {
        capture.output.emplace_back(text);
        if (std::string(text) == "  inflating: last\n") {
            fs::rename(dest / "sub", dest / "sub.real");
            linked = makeFolderLink(dest / "sub", outside, why);
        }
        return 0;
    });
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    const int result =
        reader->extractTo((tmp / "late.zip").string().c_str(), dest.string().c_str());
    if (!linked)
        GTEST_SKIP() << "no link to a folder can be made here: " << why;
    EXPECT_NE(result, 0);
    EXPECT_EQ(capture.errors,
              (std::vector<std::string>{"zorarchiver: " + (tmp / "late.zip").string() +
                                        ": entry 'sub/' cannot be finished: it was replaced by "
                                        "a symbolic link\n"}));
    EXPECT_EQ(fs::status(outside).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(listTree(outside).empty());
    EXPECT_EQ(readAll(dest / "sub.real/f"), "x");
}
