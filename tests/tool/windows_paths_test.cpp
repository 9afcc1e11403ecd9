// Paths written with backslashes, as Windows users give them: extraction lands beside the
// archive, and output goes beside its target.
#include "tool_runner.h"
#include "zip_fixture.h"

#include <system_text_windows.h>

namespace tool_test {
namespace {

using WindowsPaths = ToolTest;

// The expected folder is the archive's name without .zip, inside my.dir, whose own dot must stay.
TEST_F(WindowsPaths, ExtractionWithoutDestinationLandsBesideTheArchive)
{
    std::filesystem::create_directories(path("dir/my.dir"));
    zortest::writeZip(path("dir/my.dir/pack.zip"),
                      {zortest::folder("sub/"), zortest::file("sub/a.txt", "a\r\n")});
    const ToolResult result = run({"extract", "dir\\my.dir\\pack.zip"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The whole tree is compared, so anything extracted elsewhere under dir would show. pack.zip
    // comes before pack/ because a dot sorts before a slash.
    EXPECT_EQ(tree("dir"), (std::vector<std::string>{"my.dir/", "my.dir/pack.zip", "my.dir/pack/",
                                                     "my.dir/pack/sub/", "my.dir/pack/sub/a.txt"}));
    EXPECT_EQ(readFile(path("dir/my.dir/pack/sub/a.txt")), "a\r\n");
}

TEST_F(WindowsPaths, OutputIsWrittenBesideItsTargetAndFailuresNameTheFolder)
{
    std::filesystem::create_directories(path("dir/sub"));
    writeFile(path("dir/sub/in.txt"), "in\n");
    const ToolResult written = run({"read", "dir\\sub\\in.txt", "-o", "dir\\sub\\out.txt"});
    EXPECT_EQ(written.status, 0) << written.err;
    // Exactly these entries: a temporary file left beside the target would make the list longer.
    EXPECT_EQ(tree("dir"), (std::vector<std::string>{"sub/", "sub/in.txt", "sub/out.txt"}));
    EXPECT_EQ(readFile(path("dir/sub/out.txt")), "in\n");

    // The folder no\such does not exist. The message must give it as typed, with its backslash and
    // without the file name; the text after the colon is left to the next test.
    const ToolResult missing = run({"read", "dir\\sub\\in.txt", "-o", "no\\such\\out.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("zorrt: cannot create a temporary file in 'no\\such': "),
              std::string::npos)
        << missing.err;
}

// The reason is Windows' own, not the nearest errno's text.
TEST_F(WindowsPaths, FailuresGiveTheReasonWindowsGave)
{
    // The input and the key exist, so each case below can fail only for its own missing folder or
    // file.
    writeFile(path("in.txt"), "in\n");
    ASSERT_EQ(run({"keygen", "key"}).status, 0);
    // A missing folder and a missing file are different Windows errors, but both map to ENOENT,
    // whose single text could not tell them apart. The expected reasons are looked up when the
    // test runs instead of being spelled out, and the closing newline shows that nothing follows
    // them on the line.
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"read", "in.txt", "-o", "no\\such\\out.txt"},
         "zorrt: cannot create a temporary file in 'no\\such': " +
             zorcommon::win32Error(ERROR_PATH_NOT_FOUND).text + "\n"},
        {{"encode", "absent.txt", "-o", "out.m", "--key-file", "key"},
         "zorrt: cannot open 'absent.txt': " + zorcommon::win32Error(ERROR_FILE_NOT_FOUND).text +
             "\n"},
    };
    for (const auto& c : cases) {
        const ToolResult result = run(c.args);
        EXPECT_EQ(result.status, 1) << c.args[0];
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << c.expected << result.err;
    }
}

}  // namespace
}  // namespace tool_test
