// Extraction on several threads: the same tree, the same lines in the same order and the same
// result as one thread; archives whose entries depend on each other take the ordered pass.
#include "raw_zip.h"
#include "test_platform.h"
#include "zip_fixture.h"

#include <zorarchiver/engine/plan.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace zortest;
using zorarchiver::Entry;
using zorarchiver::EntryType;

namespace {

// Runs one archive with different thread counts and compares what a caller can see: status, output
// lines, error lines and, where files are written, the tree. The run on one thread is the
// reference, and the runs on several threads must equal it. Archives with refused entries, planted
// obstacles and symbolic links try the cases where the order of writing could show. The last tests
// skip extraction and ask the planning functions directly: whether entries may be written in any
// order, how many threads a given amount of work gets, and how a requested number is read.
struct Result {
    // Starts at -1 because 0 means success, so a result that was never filled in cannot pass for a
    // good run.
    int status = -1;
    std::vector<std::string> output;
    std::vector<std::string> errors;
    std::vector<std::string> tree;  // name, mode and contents of everything extracted
};

// Sets the thread count, extracts, then turns the destination into one line of text per name, so
// that two runs compare with a plain ==. Each run needs a destination of its own, or it would list
// what an earlier run left.
Result extractWith(const char* threads, const fs::path& zip, const fs::path& destination)
{
    ThreadsScope scope(threads);
    Capture capture;
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    Result result;
    result.status = reader->extractTo(zip.string().c_str(), destination.string().c_str());
    result.output = capture.output;
    result.errors = capture.errors;
    for (const std::string& name : listTree(destination)) {
        // The listed names are UTF-8; a plain fs::path would read them in the code page on Windows
        // and miss files with other letters.
        const fs::path path = destination / fs::u8path(name);
        std::string line = name + " " + std::to_string(fileMode(path));
        // symlink_status looks at the name itself, so a link adds its name and mode but not the
        // contents of the file it leads to.
        if (fs::is_regular_file(fs::symlink_status(path)))
            line += " " + readAll(path);
        result.tree.push_back(line);
    }
    // Messages name the archive, never the destination, so both runs can be compared whole.
    return result;
}

// Folders with their own modes, files of many sizes across them, refused entries among them.
std::vector<ZipEntry> mixedEntries()
{
    std::vector<ZipEntry> entries;
    entries.push_back(folder("locked/", 0700));
    // The 7 and 3 have no common factor, so the 240 files spread over 21 folders, and neighbouring
    // entries land in different ones.
    for (int i = 0; i < 240; ++i) {
        const std::string where = "d" + std::to_string(i % 7) + "/s" + std::to_string(i % 3);
        // This gives six folder entries, at i = 0, 40, 80, 120, 160 and 200. Apart from the first,
        // each comes after a file in the same folder: i = 40 names d5/s1, where i = 19 already put
        // a file. Mode 0750 thus has to reach a folder that may exist by then.
        if (i % 40 == 0)
            entries.push_back(folder(where + "/", 0750));
        // The sizes run from 0 bytes at i = 0 to just under 70000 and wrap around: i = 71 gives
        // 69367 bytes, i = 72 gives 344.
        entries.push_back(file(where + "/f" + std::to_string(i) + ".bin",
                               pseudoRandom(static_cast<std::size_t>(i * 977 % 70000), i),
                               i % 2 ? 0644 : 0600));
        // True for i = 7, 67, 127 and 187, so four refusals fall between good entries, and their
        // error lines must still come out in archive order.
        if (i % 60 == 7)
            entries.push_back(file("../escape" + std::to_string(i), "x"));
        if (i == 100)
            entries.push_back(file("locked/inside.txt", "in a folder of mode 0700"));
    }
    // The fifth refused entry. The tests that use this list count on exactly five, so a refused
    // entry added here changes their numbers too.
    entries.push_back(file("/absolute.txt", "refused"));
    entries.push_back(file("last.txt", ""));
    return entries;
}

TEST(ZorarchiverThreads, SeveralThreadsGiveTheTreeLinesAndResultOfOne)
{
    TempFolder tmp;
    // The modes are part of the compared lines, and the mode of a folder made without an entry of
    // its own can depend on the mask, so the mask is fixed for the whole test.
    UmaskScope umask(022);
    writeZip(tmp / "mixed.zip", mixedEntries());
    // With a file where the archive has a folder, the folder replaces it before any file goes
    // into it; without, folders are made in their threads' shares.
    for (const bool obstacle : {true, false}) {
        const fs::path base = tmp / (obstacle ? "obstacle" : "empty");
        // The thread count doubles as the name of the run's destination. The obstacle has to be in
        // place before the extraction starts.
        for (const char* name : {"1", "2", "3", "8"}) {
            fs::create_directories(base / name);
            if (obstacle)
                writeAll(base / name / "locked", "stands where a folder belongs");
        }
        const Result one = extractWith("1", tmp / "mixed.zip", base / "1");
        EXPECT_NE(one.status, 0);  // the refused entries
        // Four "../escape" entries and "/absolute.txt". Five errors also show that the file
        // planted at "locked" was replaced without a complaint.
        ASSERT_EQ(one.errors.size(), 5u) << one.errors.front();
        // The full tree has 271 names: 7 + 21 nested folders, "locked/", the 240 files,
        // "locked/inside.txt" and "last.txt". The bound keeps two nearly empty trees from passing
        // as equal.
        ASSERT_GT(one.tree.size(), 250u);
        for (const char* threads : {"2", "3", "8"}) {
            const Result many = extractWith(threads, tmp / "mixed.zip", base / threads);
            const std::string label = std::string(threads) + " threads, " + base.string();
            EXPECT_EQ(many.status, one.status) << label;
            EXPECT_EQ(many.output, one.output) << label;
            EXPECT_EQ(many.errors, one.errors) << label;
            EXPECT_EQ(many.tree, one.tree) << label;
        }
    }
}

// A test reads on as many threads as an extraction writes with, and says the same.
TEST(ZorarchiverThreads, ATestGivesTheLinesAndResultOfOneOnAnyThreads)
{
    TempFolder tmp;
    std::vector<ZipEntry> entries = mixedEntries();
    entries.push_back(file("bad-crc.bin", pseudoRandom(5000, 3)));
    writeZip(tmp / "mixed.zip", entries);
    // The CRC of the last file is wrong: the test must find it whichever thread reads it.
    patchCentral(tmp / "mixed.zip", "bad-crc.bin", [](std::string& bytes, std::size_t central) {
        // In the ZIP format the CRC-32 stands 16 bytes into a central directory record and 14
        // bytes into the local header, whose position is at byte 42 of the central record.
        // Flipping the lowest bit in both places keeps the two headers in agreement, so the
        // mismatch lies between them and the data.
        patch32(bytes, central + 16, get32(bytes, central + 16) ^ 1);
        const std::size_t local = get32(bytes, central + 42);
        patch32(bytes, local + 14, get32(bytes, local + 14) ^ 1);
    });
    // Like extractWith, but in test mode, which takes no destination; the tree of the result stays
    // empty and is not compared.
    const auto testWith = [&](const char* threads) {
        ThreadsScope scope(threads);
        Capture capture;
        ZorArchOptions options;
        options.mode = ZorArchOptions::Mode::Test;
        Result result;
        result.status = zorarchiverExtract((tmp / "mixed.zip").string().c_str(), nullptr, options);
        result.output = capture.output;
        result.errors = capture.errors;
        return result;
    };
    const Result one = testWith("1");
    EXPECT_NE(one.status, 0);
    // The five refused entries of mixedEntries and the bad CRC. The damaged file is the last
    // entry, so its error has to be the last one even if another thread finishes later.
    ASSERT_EQ(one.errors.size(), 6u);
    EXPECT_NE(one.errors.back().find("bad-crc.bin"), std::string::npos) << one.errors.back();
    for (const char* threads : {"2", "8"}) {
        const Result many = testWith(threads);
        EXPECT_EQ(many.status, one.status) << threads;
        EXPECT_EQ(many.output, one.output) << threads;
        EXPECT_EQ(many.errors, one.errors) << threads;
    }
}

// Something planted in the destination where a folder entry comes only after the files inside
// it: whatever the threads, the result is that of writing the entries in archive order.
TEST(ZorarchiverThreads, APlantedObstacleGivesOneResultOnAnyThreads)
{
    TempFolder tmp;
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back(file("d/f" + std::to_string(i), pseudoRandom(20000, i)));
    // The folder entry comes after its 40 files. In archive order the files meet the obstacle
    // first, so making folders ahead of the files would give another result.
    entries.push_back(folder("d/"));
    entries.push_back(file("after/x", "x"));
    writeZip(tmp / "late.zip", entries);
    fs::create_directories(tmp / "elsewhere");
    struct Obstacle {
        const char* label;
        std::function<bool(const fs::path& at)> plant;
    };
    const Obstacle obstacles[] = {
        {"a file",
         [](const fs::path& at) {
             writeAll(at, "planted");
             return true;
         }},
        {"a link to a folder outside",
         [&tmp](const fs::path& at) {
             std::string why;
             return makeFolderLink(at, tmp / "elsewhere", why);
         }},
    };
    for (const Obstacle& obstacle : obstacles) {
        SCOPED_TRACE(obstacle.label);
        std::vector<Result> results;
        for (const char* threads : {"1", "4"}) {
            // Each run gets a fresh destination with its own obstacle, since an extraction may
            // replace the one it finds.
            const fs::path dest = tmp / obstacle.label / threads;
            fs::create_directories(dest);
            if (!obstacle.plant(dest / "d"))
                GTEST_SKIP() << "no link to a folder can be made here";
            results.push_back(extractWith(threads, tmp / "late.zip", dest));
        }
        EXPECT_NE(results[0].status, 0);
        // One error for each of the 40 files in d/, and none for the folder entry or for
        // "after/x".
        EXPECT_EQ(results[0].errors.size(), 40u);
        EXPECT_EQ(results[1].status, results[0].status);
        EXPECT_EQ(results[1].output, results[0].output);
        EXPECT_EQ(results[1].errors, results[0].errors);
        EXPECT_EQ(results[1].tree, results[0].tree);
        // The files must not have been written through the planted link.
        EXPECT_TRUE(fs::is_empty(tmp / "elsewhere"));
    }
}

// The events: the totals first, then each written entry's event right before its line, in
// archive order, on one thread and on several alike.
TEST(ZorarchiverThreads, EventsComeRightBeforeTheLinesTheyAnnounce)
{
    TempFolder tmp;
    std::vector<ZipEntry> entries = {folder("d/")};
    for (int i = 0; i < 30; ++i)
        entries.push_back(file("d/f" + std::to_string(i), std::string(100 + i, 'x')));
    entries.push_back(file("../refused", "x"));
    writeZip(tmp / "events.zip", entries);
    std::vector<std::vector<std::string>> runs;
    for (const char* threads : {"1", "4"}) {
        ThreadsScope scope(threads);
        std::vector<std::string> seen;
        // Both handlers append to one list, so an event and the line it announces keep their
        // relative order. The list has no lock, so the test relies on handler calls not
        // overlapping.
        set_zorarchiver_event_handler([&seen](const ZorArchEvent& event) {
            seen.push_back(
                event.kind == ZorArchEvent::Kind::Started
                    ? "started " + std::to_string(event.entries) + " " + std::to_string(event.bytes)
                    : "entry " + std::to_string(event.index) + " " + std::to_string(event.bytes));
        });
        set_zorarchiver_output_handler([&seen](const char* text) {
            seen.push_back(text);
            return 0;
        });
        std::unique_ptr<ZorArchReader> reader(getZipReader());
        EXPECT_NE(reader->extractTo((tmp / "events.zip").string().c_str(),
                                    (tmp / threads).string().c_str()),
                  0);
        // The handlers refer to seen, which ends with this round of the loop, so they are taken
        // out first.
        set_zorarchiver_event_handler(boost::function1<void, const ZorArchEvent&>());
        set_zorarchiver_output_handler(boost::function1<int, const char*>());
        runs.push_back(seen);
    }
    const std::vector<std::string>& seen = runs[0];
    // One start event, an event and a line for each of the 31 written entries, and one closing
    // line: 64 items. The refused entry adds nothing here, as its message goes to the error
    // handler.
    ASSERT_EQ(seen.size(), 1 + 2 * 31 + 1u);
    // The refused entry is left out of the totals. The files hold 100 to 129 bytes, so the sum is
    // 3000 + 435 = 3435.
    EXPECT_EQ(seen[0], "started 31 " + std::to_string(30 * 100 + 29 * 30 / 2));
    EXPECT_EQ(seen[1], "entry 0 0");
    EXPECT_EQ(seen[2], "   creating: d/\n");
    EXPECT_EQ(seen[3], "entry 1 100");
    EXPECT_EQ(seen[4], "  inflating: d/f0\n");
    // The event of entry n stands at 1 + 2n. Entry 30 is d/f29 with 129 bytes, at position 61.
    EXPECT_EQ(seen[61], "entry 30 129");
    EXPECT_EQ(runs[1], runs[0]);
}

TEST(ZorarchiverThreads, LinksTakeTheOrderedPassWhateverTheThreads)
{
    if (!extractsSymbolicLinks())
        GTEST_SKIP() << "symbolic links are refused here, wherever they lead";
    TempFolder tmp;
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 20; ++i)
        entries.push_back(file("real/f" + std::to_string(i), "data"));
    // Written on several threads, "via/f0" could land before the link that makes it pass
    // through one.
    entries.push_back(symbolicLink("via", "real"));
    entries.push_back(file("via/f0", "through the link"));
    writeZip(tmp / "links.zip", entries);
    const Result one = extractWith("1", tmp / "links.zip", tmp / "one");
    const Result many = extractWith("4", tmp / "links.zip", tmp / "many");
    EXPECT_NE(many.status, 0);
    ASSERT_EQ(many.errors.size(), 1u);
    EXPECT_NE(many.errors[0].find("passes through the symbolic link 'via'"), std::string::npos)
        << many.errors[0];
    // A write that went through the link would have replaced this text with "through the link".
    EXPECT_EQ(readAll(tmp / "many/real/f0"), "data");
    EXPECT_EQ(many.output, one.output);
    EXPECT_EQ(many.tree, one.tree);
}

Entry entry(const std::string& name, EntryType type = EntryType::File)
{
    Entry e;
    e.name = name;
    e.type = type;
    return e;
}

TEST(ZorarchiverThreads, OnlyEntriesThatCannotAffectEachOtherAreIndependent)
{
    struct Case {
        const char* label;
        std::vector<Entry> entries;
        bool independent;
    };
    // Names count by the path they lead to, so "a//./x" equals "a/x", and a clash counts in either
    // order of the two entries. No two names here differ only in case, so the rule for case
    // clashes plays no part.
    const Case cases[] = {
        {"files in folders",
         {entry("a/", EntryType::Folder), entry("a/x"), entry("a/b/y"), entry("z")},
         true},
        {"a symbolic link", {entry("a/x"), entry("l", EntryType::SymbolicLink)}, false},
        {"one name twice", {entry("a/x"), entry("a//./x")}, false},
        {"a file where a folder is needed", {entry("a"), entry("a/x")}, false},
        {"a file where a folder was needed", {entry("a/b/x"), entry("a/b")}, false},
        {"one folder given twice and passed through",
         {entry("a/", EntryType::Folder), entry("a/b/x"), entry("a/", EntryType::Folder)},
         true},
        {"a file and a folder of one name", {entry("a/", EntryType::Folder), entry("a")}, false},
        {"a file where a folder entry needs a folder",
         {entry("a"), entry("a/b/", EntryType::Folder)},
         false},
        {"refused names count for nothing", {entry("../x"), entry("../x"), entry("/x")}, true},
        {"devices are refused", {entry("dev", EntryType::CharacterDevice), entry("x")}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zorarchiver::independentEntries(c.entries), c.independent) << c.label;
}

TEST(ZorarchiverThreads, ThreadsFollowTheWorkAndTheCores)
{
    // A 64-bit type, because 10240 * MiB is 10737418240, which does not fit in 32 bits.
    const std::uint64_t MiB = 1 << 20;
    struct Case {
        std::uint64_t entries;
        std::uint64_t bytes;
        unsigned cores;
        unsigned threads;
    };
    const Case cases[] = {
        {10, 100 << 10, 15, 1},      // small work: one thread
        {1, 1024 * MiB, 15, 1},      // one file cannot be shared
        {4, 200 * MiB, 15, 4},       // a thread per large file
        {4, 200 * MiB, 2, 2},        // never more than the cores
        {10000, 45 * MiB, 15, 8},    // many small files: up to 8 threads
        {100000, 40 * MiB, 15, 8},   // however many
        {500, 10240 * MiB, 64, 16},  // a ceiling however large
        {2000, 1 * MiB, 1, 1},       // one core
    };
    for (const Case& c : cases)
        EXPECT_EQ(zorarchiver::threadsFor(c.entries, c.bytes, c.cores), c.threads)
            << c.entries << " entries, " << c.bytes << " bytes, " << c.cores << " cores";
}

TEST(ZorarchiverThreads, OnlyAPositiveNumberRequestsThreads)
{
    // 0 stands for no request. The whole text has to be a number, so "4x" is not read as 4, and a
    // large number is cut to 64.
    const std::pair<const char*, unsigned> cases[] = {
        {"", 0}, {"0", 0}, {"four", 0}, {"4x", 0}, {"-2", 0}, {"4", 4}, {"1", 1}, {"1000", 64}};
    for (const auto& c : cases) {
        ThreadsScope scope(c.first);
        EXPECT_EQ(zorarchiver::requestedThreads(), c.second) << "'" << c.first << "'";
    }
    EXPECT_EQ(zorarchiver::requestedThreads(), 0u);  // unset again
}

}  // namespace
