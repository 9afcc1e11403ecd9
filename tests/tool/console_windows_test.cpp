// On a Windows console the tool's text shows as characters, whatever the console's code page:
// Japanese messages are written as UTF-16.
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

}  // namespace
}  // namespace tool_test
