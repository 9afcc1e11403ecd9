/*
 * Checks how a FileSource opens a path and which reader it then selects: directory, plain file or
 * file with a transform. Most tests add rules, open a path and look at the dynamic type that
 * selectReader returns. Failed opens are judged by what reaches standard error, and transform
 * ownership by the deletion count of the fake crypto library. The kinds list is shared by address,
 * so it must outlive the sources that use it.
 */
#include "operations/file_source.h"
#include "content/directory_reader.h"
#include "content/file_reader_with_transform.h"
#include "content/file_reader_without_transform.h"
#include "fakes/fake_crypto.h"
#include "file_checks.h"
#include "support.h"
#include "test_platform.h"

#include <gtest/gtest.h>

using namespace zorrt;
using testing_support::capturedStandardError;
using testing_support::TemporaryFolder;

namespace {

const std::vector<std::string> encodedKinds{".m", ".p", ".auth"};

class Sources : public ::testing::Test {
protected:
    // The deletion counts are shared by the whole process, so each test starts them from zero.
    void SetUp() override { fakes::resetCrypto(); }

    ZorTransform* newTransform() { return getClearTransform(nullptr, 0); }

    TemporaryFolder folder;
};

}  // namespace

TEST_F(Sources, DirectoryIsOpenedWithoutStreamAndGetsTheDirectoryReader)
{
    // An empty name stands for the folder itself.
    const std::string path = folder.path("");
    FileSource source;
    source.addRule(&encodedKinds, newTransform());
    ASSERT_TRUE(source.open(path.c_str()));
    EXPECT_TRUE(source.isDirectory);
    EXPECT_EQ(source.stream, nullptr);
    EXPECT_NE(dynamic_cast<ZorDirectoryReader*>(source.selectReader()), nullptr);
}

TEST_F(Sources, MissingPathFailsSilently)
{
    // A file named as a folder, with a separator after it, names nothing.
    const std::string file = folder.write("plain.txt", "x");
    for (const std::string& path : {folder.path("missing.m"), file + "/"}) {
        FileSource source;
        // Starts as true, so the false expected below can only come from open.
        bool opened = true;
        EXPECT_EQ(capturedStandardError([&] { opened = source.open(path.c_str()); }), "") << path;
        EXPECT_FALSE(opened) << path;
        EXPECT_EQ(source.selectReader(), nullptr);
    }
    FileSource source;
    EXPECT_FALSE(source.open(nullptr));
}

TEST_F(Sources, ExistingPathThatCannotBeReadIsReportedOnStandardError)
{
    // Holds just the kinds of unreadable path that this system can provide; each helper reports
    // whether its kind exists here.
    std::vector<std::string> paths;
    if (testing_support::nullDevice() != nullptr)
        paths.push_back(testing_support::nullDevice());
    const std::string fifo = folder.path("pipe.m");
    if (testing_support::makeFifo(fifo))
        paths.push_back(fifo);
    const testing_support::UnreadableFile locked(folder.write("locked.txt", "secret"));
    if (locked.unreadable())
        paths.push_back(folder.path("locked.txt"));
    for (const std::string& path : paths) {
        FileSource source;
        bool opened = true;
        EXPECT_EQ(capturedStandardError([&] { opened = source.open(path.c_str()); }),
                  "\nCOULD NOT OPEN FILE: " + path + "!\n");
        EXPECT_FALSE(opened);
        EXPECT_EQ(source.selectReader(), nullptr);
    }
}

// The line goes straight to standard error, past every handler: the name in it is escaped.
TEST_F(Sources, UnopenableLineShowsTheNameEscaped)
{
    // The name contains a real line feed and a real escape character; the expected line spells
    // both out as backslash sequences.
    const std::string fifo = folder.path("evil\nCOULD NOT OPEN FILE: forged\x1b[2J.m");
    if (!testing_support::makeFifo(fifo))
        GTEST_SKIP() << "no FIFO, or no such name, on this system";
    FileSource source;
    EXPECT_EQ(capturedStandardError([&] { source.open(fifo.c_str()); }),
              "\nCOULD NOT OPEN FILE: " +
                  folder.path("evil\\nCOULD NOT OPEN FILE: forged\\x1b[2J.m") + "!\n");
}

TEST_F(Sources, ExtensionIsTakenFromTheLastFullStopOfTheWholePath)
{
    // The rule owns the transform; this plain pointer is kept only to compare results with.
    ZorTransform* const transform = newTransform();
    TransformRule rule(&encodedKinds, std::unique_ptr<ZorTransform>(transform));
    // Everything after the last full stop counts, separators included: "dir.m/file" gives
    // ".m/file" and "backup.m\data" gives ".m\data", neither of which is in the list. "a.b.p"
    // gives ".p", and letter case does not matter.
    const struct {
        const char* path;
        bool decoded;
    } cases[] = {
        {"report.M", true},     {"a.b.p", true},       {"x.AUTH", true},
        {"dir.x/y.m", true},    {"report.mat", false}, {"report.m.bak", false},
        {"noextension", false}, {"ends.", false},      {"backup.m\\data", false},
        {"dir.m/file", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rule.findTransform(c.path), c.decoded ? transform : nullptr) << c.path;
}

TEST_F(Sources, FirstRuleHoldingTheExtensionDecides)
{
    const std::vector<std::string> onlyM{".m"};
    FileSource source;
    // Both rules hold .m. The first has no transform, so a.m is read as stored although the second
    // rule could decode it; a.p is found only in the second.
    source.addRule(&onlyM, nullptr);
    source.addRule(&encodedKinds, newTransform());
    const std::string m = folder.write("a.m", "x");
    const std::string p = folder.write("a.p", "x");

    ASSERT_TRUE(source.open(m.c_str()));
    EXPECT_NE(dynamic_cast<ZorFileReaderWithoutTransform*>(source.selectReader()), nullptr);
    source.close();
    ASSERT_TRUE(source.open(p.c_str()));  // the same rules after close
    EXPECT_NE(dynamic_cast<ZorFileReaderWithTransform*>(source.selectReader()), nullptr);
}

TEST_F(Sources, WithoutRulesEveryFileIsReadAsStored)
{
    const std::string path = folder.write("a.m", "x");
    FileSource source;
    ASSERT_TRUE(source.open(path.c_str()));
    EXPECT_NE(dynamic_cast<ZorFileReaderWithoutTransform*>(source.selectReader()), nullptr);
}

TEST_F(Sources, RulesDeleteEachTransformOnceWithTheSource)
{
    const std::string path = folder.write("a.m", "x");  // the source borrows it
    {
        // The inner block ends the source's life, so the count can be compared before and after
        // its destructor.
        FileSource source;
        source.addRule(&encodedKinds, newTransform());
        // The second rule is never reached, since the first holds the same kinds, yet its
        // transform must be deleted too.
        source.addRule(&encodedKinds, newTransform());
        source.open(path.c_str());
        source.selectReader();
        // Selecting twice must neither delete the transform nor delete it twice later.
        source.selectReader();
        source.close();
        EXPECT_EQ(fakes::cryptoRecord().deleted, 0);
    }
    EXPECT_EQ(fakes::cryptoRecord().deleted, 2);
}
