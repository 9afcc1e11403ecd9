// zorrt read -o OUT when OUT is not a plain file, on Windows: a device is written to and never
// replaced; a link stays and its target is replaced whole.
#include "file_checks.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

class OutputTarget : public ToolTest {
protected:
    void SetUp() override { writeFile(path("notes.txt"), kNotes); }

    const std::string kNotes = std::string("notes\r\n\0and more\n", 17) + std::string(200000, 'n');
};

TEST_F(OutputTarget, NullDeviceIsWrittenToAndNoFileAppears)
{
    for (const std::string& device : {nullDeviceName(), std::string("nul")}) {
        const ToolResult result = run({"read", "notes.txt", "-o", device});
        EXPECT_EQ(result.status, 0) << device << ": " << result.err;
        EXPECT_EQ(result.err, "") << device;
    }
    // No temporary name beside it and no file called NUL.
    EXPECT_EQ(tree("."), (std::vector<std::string>{".tmp/", "notes.txt"}));
    EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
}

TEST_F(OutputTarget, FolderIsRefusedAndLeftAsItWas)
{
    std::filesystem::create_directory(path("folder"));
    const ToolResult result = run({"read", "notes.txt", "-o", "folder"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "zorrt: cannot write 'folder': it is a folder\n");
    EXPECT_EQ(tree("."), (std::vector<std::string>{".tmp/", "folder/", "notes.txt"}));
}

TEST_F(OutputTarget, LinkStaysAndItsTargetInAnotherFolderIsReplacedBesideIt)
{
    std::filesystem::create_directory(path("other"));
    writeFile(path("other/target.txt"), "old");
    std::error_code error;
    std::filesystem::create_symlink("other\\target.txt", path("out.txt"), error);
    if (error)
        GTEST_SKIP() << "no symbolic link could be made here (it needs a privilege on Windows): "
                     << error.message();
    const ToolResult result = run({"read", "notes.txt", "-o", "out.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_symlink(path("out.txt")));
    EXPECT_EQ(readFile(path("other/target.txt")), kNotes);
    EXPECT_EQ(tree("other"), std::vector<std::string>{"target.txt"});
}

}  // namespace
}  // namespace tool_test
