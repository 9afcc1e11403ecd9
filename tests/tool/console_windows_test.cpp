// On a Windows console the tool's text shows as characters, whatever the console's code page
// (Japanese messages are written as UTF-16), and the progress line is drawn and erased with
// the console's own calls.
#include "tool_runner.h"

namespace tool_test {
namespace {

using Console = ToolTest;

TEST_F(Console, JapaneseMessagesShowAsCharacters)
{
    encodeFile("sample.m", "text");
    std::string banner;
    if (!runOnConsole({"--lang", "ja", "info", "sample.m"}, banner))
        GTEST_SKIP() << "the tests run without a console (under wine, run them in wineconsole "
                        "on a display to have one)";
    EXPECT_NE(banner.find("\"*** ファイルバージョン情報 ***\"\n"), std::string::npos) << banner;
    EXPECT_NE(banner.find("\nファイル名:    sample.m\n"), std::string::npos) << banner;

    std::string error;
    ASSERT_TRUE(runOnConsole({"--lang", "ja", "read", "absent.m"}, error));
    EXPECT_EQ(error.rfind("ファイル 'absent.m' を開けませんでした\n", 0), 0u) << error;
}

TEST_F(Console, ProgressLineShowsWhileTheWorkRunsAndIsErasedAtTheEnd)
{
    writeFile(path("large.txt"), std::string(256u << 20, 'l'));
    std::string screen;
    std::vector<std::string> seen;
    if (!runOnConsole({"read", "large.txt", "-o", "out.txt"}, screen, &seen))
        GTEST_SKIP() << "the tests run without a console (under wine, run them in wineconsole "
                        "on a display to have one)";
    EXPECT_EQ(std::filesystem::file_size(path("out.txt")), 256u << 20);
    bool shown = false;
    for (const std::string& snapshot : seen) {
        shown = shown || snapshot.rfind("reading 'large.txt' (256.0 MiB), ", 0) == 0 ||
                snapshot.rfind("writing 'out.txt' (256.0 MiB), ", 0) == 0;
        EXPECT_EQ(snapshot.find('\x1b'), std::string::npos) << snapshot;
        EXPECT_EQ(snapshot.find("[K"), std::string::npos) << snapshot;
    }
    EXPECT_TRUE(shown) << ::testing::PrintToString(seen);
    EXPECT_EQ(screen, "\n") << "the line stays after the end";
}

}  // namespace
}  // namespace tool_test
