// The README's library example (examples/read_file.cpp), run on files the tool made.
#include "tool_runner.h"

namespace tool_test {
namespace {

using ReadmeExample = ToolTest;

TEST_F(ReadmeExample, ReadsPlainAndEncodedFiles)
{
    encodeFile("secret.auth", std::string("clear\0text\r\n", 12));
    const ToolResult decoded = runProgram(programPath(README_EXAMPLE), {"secret.auth", "key"});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    // The example writes with fwrite to a standard output in text mode.
    EXPECT_EQ(decoded.out, throughTextMode(std::string("clear\0text\r\n", 12)));

    const ToolResult noKey = runProgram(programPath(README_EXAMPLE), {"secret.auth"});
    EXPECT_EQ(noKey.status, 1);
    EXPECT_EQ(noKey.out, "");
    EXPECT_NE(noKey.err.find("File may be empty, corrupt, or invalid."), std::string::npos);

    const ToolResult missing = runProgram(programPath(README_EXAMPLE), {"absent.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, throughTextMode("Failed to open file 'absent.txt'.\n"));
}

}  // namespace
}  // namespace tool_test
