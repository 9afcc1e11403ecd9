// zorrt info: the banner is the command's data (standard output), failures go to standard error,
// and Japanese arrives in UTF-8 on a UTF-8 terminal.
#include "tool_runner.h"

namespace tool_test {
namespace {

using Info = ToolTest;

TEST_F(Info, BannerInEnglishOnStandardOutput)
{
    encodeFile("sample.m", "text");
    const ToolResult result = run({"info", "sample.m"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (const char* line :
         {"\"*** FILE VERSION INFORMATION ***\"", "FILENAME:    sample.m", "KPB VERSION: 4.0.0.0",
          "QOL VERSION: 1.0.0.0", "TRX VERSION: 1.0.0.0"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
}

TEST_F(Info, JapaneseBannerIsConvertedForAUtf8Terminal)
{
    encodeFile("sample.m", "text");
    const ToolResult utf8 = run({"--lang", "ja", "info", "sample.m"}, "", {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(utf8.status, 0) << utf8.err;
    EXPECT_NE(utf8.out.find("\"*** ファイルバージョン情報 ***\""), std::string::npos) << utf8.out;
    EXPECT_NE(utf8.out.find("ファイル名:    sample.m"), std::string::npos) << utf8.out;

    // The same through LANG, and in a locale that is not installed: its name decides.
    const ToolResult byName =
        run({"info", "sample.m"}, "", {{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}});
    EXPECT_EQ(byName.out, utf8.out);

    // Any other character set gets the bytes unchanged: code page 932. Where the tool's text
    // is UTF-8 whatever the locale, it is converted all the same.
    const ToolResult raw = run({"info", "sample.m", "--lang", "ja"});
    const std::string fileName =
        textFollowsTheLocale() ? "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC" : "ファイル名";
    EXPECT_NE(raw.out.find(fileName), std::string::npos) << raw.out;

    const ToolResult error = run({"--lang", "ja", "read", "absent.m"}, "", {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(error.status, 1);
    EXPECT_EQ(error.err, "ファイル 'absent.m' を開けませんでした\n");
}

TEST_F(Info, EachFileIsReportedAndAnyFailureGivesStatusOne)
{
    encodeFile("good.m", "text");
    writeFile(path("short.p"), "V1KPB4000");
    writeFile(path("notes.txt"), "plain");
    const ToolResult result = run({"info", "notes.txt", "good.m", "short.p", "absent.qol"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("File 'notes.txt' is of a type not typically encrypted."),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("FILENAME:    good.m"), std::string::npos);
    EXPECT_EQ(result.err,
              "Error reading valid version string from file: short.p\n"
              "zorrt: cannot open 'absent.qol': no such file\n");

    const ToolResult notice = run({"info", "notes.txt"});
    EXPECT_EQ(notice.status, 0);
    EXPECT_EQ(notice.err, "");
}

// The library would take a missing notes.txt for a plain file and give status 0.
TEST_F(Info, AMissingFileOfAnyKindIsAFailure)
{
    for (const char* name : {"absent.txt", "absent.m", "absent"}) {
        const ToolResult result = run({"info", name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.out, "") << name;
        EXPECT_EQ(result.err, "zorrt: cannot open '" + std::string(name) + "': no such file\n")
            << name;
    }
}

}  // namespace
}  // namespace tool_test
