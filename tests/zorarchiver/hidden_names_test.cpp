// Hidden names no one can foresee or block, and the removal of those that killed extractions
// left: only this user's, only of processes that are gone, on one thread and on four.
#include "test_platform.h"
#include "zip_fixture.h"

#include <zorarchiver/destination/hidden_names.h>
#include <zorarchiver/formats/zip/zip_reader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

using namespace zortest;

namespace {

const char kPrefix[] = ".zorarchiver-";
const int kForeseen = zorarchiver::kHiddenNameTries - 1;
const char* const kThreads[] = {"1", "4"};

std::atomic<int> randomCalls(0);

// The first kForeseen names are ones a watcher could have made first; the rest are the system's.
void foreseenFirst(unsigned char* into, std::size_t size)
{
    const int call = randomCalls++;
    if (call >= kForeseen)
        return zorarchiver::systemRandom(into, size);
    std::memset(into, 0, size);
    into[0] = static_cast<unsigned char>(call + 1);
}

// Every name is the same one.
void alwaysTheSame(unsigned char* into, std::size_t size)
{
    ++randomCalls;
    std::memset(into, 7, size);
}

// Replaces the source of hidden names while it lives, counting calls from 0.
class RandomSourceScope {
public:
    explicit RandomSourceScope(zorarchiver::RandomSource source)
        : previous_(zorarchiver::replaceRandomSource(source))
    {
        randomCalls = 0;
    }
    ~RandomSourceScope() { zorarchiver::replaceRandomSource(previous_); }
    RandomSourceScope(const RandomSourceScope&) = delete;
    RandomSourceScope& operator=(const RandomSourceScope&) = delete;

private:
    zorarchiver::RandomSource previous_;
};

std::vector<ZipEntry> manyFiles(const std::string& folder, int count, const std::string& data)
{
    std::vector<ZipEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(
            file(folder + "f" + std::to_string(i) + ".txt", data + std::to_string(i)));
    return entries;
}

int extract(const fs::path& zip, const fs::path& dest, const zorarchiver::DestinationOptions& how)
{
    std::unique_ptr<ZorArchReader> reader(zorarchiver::makeZipReader(how));
    return reader->extractTo(zip.string().c_str(), dest.string().c_str());
}

struct Method {
    const char* label;
    zorarchiver::DestinationOptions options;
    bool replacing;  // the files are there before: unnamed files take a hidden name to replace
};

const Method kMethods[] = {
    {"hidden files", {true, false}, false},
    {"unnamed files replacing", {}, true},
};

// A watcher who makes the next names first (the names of a predictable source) only costs
// retries: every entry is written, and what the watcher made is left exactly as it was.
TEST(ZorarchiverHiddenNames, NamesMadeFirstByAnotherDoNotStopExtraction)
{
    const int kFiles = 40;
    for (const Method& method : kMethods)
        for (const char* threads : kThreads) {
            SCOPED_TRACE(std::string(method.label) + ", " + threads + " threads");
            TempFolder tmp;
            const fs::path zip = tmp / "pack.zip", dest = tmp / "dest";
            writeZip(zip, manyFiles("", kFiles, std::string(1000, 'd')));
            fs::create_directories(dest);
            if (method.replacing)
                for (int i = 0; i < kFiles; ++i)
                    writeAll(dest / ("f" + std::to_string(i) + ".txt"), "old");
            {
                RandomSourceScope foreseen(foreseenFirst);
                for (int i = 0; i < kForeseen; ++i) {
                    const std::string name = zorarchiver::freshHiddenName();
                    writeAll(dest / name, "the watcher's");
                    giveToAnotherUser(dest / name);
                }
            }
            RandomSourceScope foreseen(foreseenFirst);
            ThreadsScope scope(threads);
            Capture capture;
            ASSERT_EQ(extract(zip, dest, method.options), 0) << capture.allErrors();
            for (int i = 0; i < kFiles; ++i)
                EXPECT_EQ(readAll(dest / ("f" + std::to_string(i) + ".txt")),
                          std::string(1000, 'd') + std::to_string(i));
            int watchers = 0;
            for (const std::string& name : listTree(dest))
                if (name.rfind(kPrefix, 0) == 0) {
                    EXPECT_EQ(readAll(dest / name), "the watcher's") << name;
                    ++watchers;
                }
            EXPECT_EQ(watchers, kForeseen);
            // Each foreseen name was tried once and passed over; each file took one fresh name
            // (a file system without unnamed files gives every file one).
            EXPECT_EQ(randomCalls, kFiles + kForeseen);
        }
}

// A name taken on every try fails its entry with the system's reason, and writes nothing
// through the file that holds the name.
TEST(ZorarchiverHiddenNames, ANameTakenOnEveryTryFailsItsEntryAlone)
{
    TempFolder tmp;
    const fs::path zip = tmp / "pack.zip", dest = tmp / "dest";
    writeZip(zip, {file("a.txt", "a")});
    fs::create_directories(dest);
    RandomSourceScope same(alwaysTheSame);
    const std::string taken = zorarchiver::freshHiddenName();
    writeAll(dest / taken, "someone else's");
    randomCalls = 0;
    Capture capture;
    EXPECT_NE(extract(zip, dest, {true, false}), 0);
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_NE(capture.errors[0].find("entry 'a.txt' cannot be written: " +
                                     reasonFor(SystemFailure::NameTaken)),
              std::string::npos)
        << capture.errors[0];
    EXPECT_EQ(randomCalls, zorarchiver::kHiddenNameTries);
    EXPECT_EQ(listTree(dest), std::vector<std::string>{taken});
    EXPECT_EQ(readAll(dest / taken), "someone else's");
}

// A hidden name of this form as process pid left it; elsewhere: made on another machine.
std::string leftoverOf(std::uint64_t pid, bool elsewhere = false)
{
    const std::string mine = zorarchiver::freshHiddenName();
    std::string rest = mine.substr(mine.find('-', sizeof kPrefix - 1));  // "-HOST-RANDOM.part"
    if (elsewhere)
        for (std::size_t i = 1; i <= 8; ++i)
            rest[i] = rest[i] == '0' ? '1' : '0';
    return kPrefix + std::to_string(pid) + rest;
}

// What a killed extraction left is removed from the folders that a later one enters; what a
// living process holds, what another machine or user made, and folders stay.
TEST(ZorarchiverHiddenNames, ALaterExtractionRemovesOnlyLeftoversOfEndedProcesses)
{
    const LivingProcess living;
    const std::uint64_t ended = endedProcessId();
    ASSERT_NE(living.id(), 0u);
    ASSERT_NE(ended, 0u);
    for (const char* threads : kThreads) {
        SCOPED_TRACE(std::string(threads) + " threads");
        TempFolder tmp;
        const fs::path zip = tmp / "pack.zip", dest = tmp / "dest";
        std::vector<ZipEntry> entries = manyFiles("", 20, "top");
        for (const ZipEntry& e : manyFiles("sub/", 20, "sub"))
            entries.push_back(e);
        writeZip(zip, entries);
        std::vector<std::string> stays, goes;
        for (const fs::path& folder : {dest, dest / "sub"}) {
            fs::create_directories(folder);
            const std::string at = folder == dest ? "" : "sub/";
            const std::string gone = leftoverOf(ended);
            writeAll(folder / gone, "left");
            goes.push_back(at + gone);
            const std::string held = leftoverOf(living.id());
            writeAll(folder / held, "held");
            stays.push_back(at + held);
            const std::string elsewhere = leftoverOf(ended, true);
            writeAll(folder / elsewhere, "another machine's");
            stays.push_back(at + elsewhere);
            const std::string old = std::string(kPrefix) + std::to_string(ended) + "-12345-6.part";
            writeAll(folder / old, "not of this form");
            stays.push_back(at + old);
            const std::string asFolder = leftoverOf(ended);
            fs::create_directory(folder / asFolder);
            stays.push_back(at + asFolder + "/");
            const std::string theirs = leftoverOf(ended);
            writeAll(folder / theirs, "another user's");
            if (giveToAnotherUser(folder / theirs))
                stays.push_back(at + theirs);
            else
                goes.push_back(at + theirs);
        }
        ThreadsScope scope(threads);
        Capture capture;
        ASSERT_EQ(extract(zip, dest, {}), 0) << capture.allErrors();
        const std::vector<std::string> tree = listTree(dest);
        for (const std::string& name : stays)
            EXPECT_NE(std::find(tree.begin(), tree.end(), name), tree.end()) << name;
        for (const std::string& name : goes)
            EXPECT_EQ(std::find(tree.begin(), tree.end(), name), tree.end()) << name;
        EXPECT_EQ(tree.size(), 41 + stays.size());  // 40 files, sub/ and what stays
    }
}

}  // namespace
