// zorrt extract: by path and from standard input, what is shown with and without -v, and the
// refusals of archives that are no archive or would escape their destination.
#include "tool_runner.h"
#include "zip_fixture.h"

namespace tool_test {
namespace {

class Extract : public ToolTest {
protected:
    // sample.zip holds top.txt, sub/ and sub/deep.bin.
    void SetUp() override
    {
        // The CR LF and the NUL bytes would be changed or cut by text-mode or C-string handling;
        // the length 6 keeps both NULs around the 4 letters.
        zortest::writeZip(path("sample.zip"),
                          {zortest::file("top.txt", "top\r\n"), zortest::folder("sub/"),
                           zortest::file("sub/deep.bin", std::string("\0deep\0", 6))});
    }
};

// Folders end in a slash and the names are in sorted order, since the vectors are compared element
// by element.
const std::vector<std::string> kSampleTree{"sub/", "sub/deep.bin", "top.txt"};

TEST_F(Extract, ByPathAndFromStandardInputGiveTheSameTree)
{
    const ToolResult byPath = run({"extract", "sample.zip", "-C", "by-path"});
    EXPECT_EQ(byPath.status, 0) << byPath.err;
    EXPECT_EQ(byPath.err, "");
    // The test makes neither from-stdin nor the folder new in it, so extract has to create the
    // whole path.
    const ToolResult fromStdin = run({"extract", "-", "-C", "from-stdin/new"}, "sample.zip");
    EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;

    EXPECT_EQ(tree("by-path"), kSampleTree);
    EXPECT_EQ(tree("from-stdin/new"), kSampleTree);
    for (const char* dir : {"by-path", "from-stdin/new"}) {
        EXPECT_EQ(readFile(path(dir) / "top.txt"), "top\r\n");
        EXPECT_EQ(readFile(path(dir) / "sub/deep.bin"), std::string("\0deep\0", 6));
    }
    // Extracting from standard input works on a private copy of the archive, which must be gone by
    // now.
    EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
}

TEST_F(Extract, WithoutDestinationTheFolderIsNamedAfterTheArchive)
{
    const ToolResult result = run({"extract", "sample.zip"});
    EXPECT_EQ(result.status, 0) << result.err;
    // sample.zip without its extension gives sample. Standard input has no such name to go by, so
    // there -C is required.
    EXPECT_EQ(tree("sample"), kSampleTree);
}

TEST_F(Extract, OnlyVerboseShowsEachEntry)
{
    // Separate destinations keep the second run from meeting the files of the first.
    const ToolResult quiet = run({"extract", "sample.zip", "-C", "quiet"});
    const ToolResult verbose = run({"extract", "-v", "sample.zip", "-C", "verbose"});
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    // The folder sub/ counts as an entry; the bytes are those of the two files, 5 + 6 = 11.
    const std::string summary = "3 entries, 11 bytes\n";
    EXPECT_EQ(quiet.out, summary);
    EXPECT_NE(verbose.out.find("  inflating: top.txt\n"), std::string::npos) << verbose.out;
    EXPECT_NE(verbose.out.find("  inflating: sub/deep.bin\n"), std::string::npos) << verbose.out;
    EXPECT_NE(verbose.out.find(summary), std::string::npos) << verbose.out;
}

TEST_F(Extract, GarbageIsNoArchive)
{
    // These 310 bytes are more than the 22 of a zip file's end record, so size alone does not rule
    // an archive out; no zip signature occurs in them.
    writeFile(path("garbage.zip"), std::string(300, '\x5a') + std::string(10, '\0'));
    const ToolResult byPath = run({"extract", "garbage.zip", "-C", "dest"});
    EXPECT_EQ(byPath.status, 1);
    EXPECT_NE(byPath.err.find("garbage.zip: it is not a zip archive"), std::string::npos)
        << byPath.err;

    // The private copy of standard input is never named.
    const ToolResult fromStdin = run({"extract", "-", "-C", "dest"}, "garbage.zip");
    EXPECT_EQ(fromStdin.status, 1);
    EXPECT_EQ(fromStdin.err.rfind("zorarchiver: standard input: it is not a zip archive", 0), 0u)
        << fromStdin.err;
    EXPECT_EQ(fromStdin.err.find("zorrt-"), std::string::npos) << fromStdin.err;

    const ToolResult missing = run({"extract", "absent.zip", "-C", "dest"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("absent.zip"), std::string::npos) << missing.err;
    EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
}

TEST_F(Extract, EntryLeavingTheDestinationIsRefused)
{
    // The extra level keeps an escape inside the test's folder: from inner/dest, '../evil.txt'
    // leads to inner/evil.txt. Resolved from inner it would lead to evil.txt, so both places are
    // checked below.
    std::filesystem::create_directory(path("inner"));
    std::filesystem::copy_file(HOSTILE_ZIP, path("inner/hostile.zip"));
    const ToolResult result = run({"extract", "inner/hostile.zip", "-C", "inner/dest"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("entry '../evil.txt' refused"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(path("inner/evil.txt")));
    EXPECT_FALSE(std::filesystem::exists(path("evil.txt")));
}

}  // namespace
}  // namespace tool_test
