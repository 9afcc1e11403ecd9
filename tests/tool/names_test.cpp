// Names as real archivers store them: --charset for extract, list and test, from a path and from
// standard input; comments in the listing; names in --json that are not UTF-8; and names given
// on the command line as the listing shows them.
//
// fixtures/: infozip_cp932.zip and infozip_cp437.zip were written by Info-ZIP zip 3.0 in the C
// locale (LC_ALL=C zip -X -r), which stores the names' bytes as they are, from folders named in
// code page 932 (ソース/表示.txt, with the comments "a folder", "表示 file" and "ソース archive"
// in the same code page) and 437 (Café/naïve.txt); python_utf8.zip by Python's zipfile, which
// marks its names as UTF-8 (日本/über.txt, plain.txt).
#include "file_checks.h"
#include "legacy_zip.h"
#include "raw_zip.h"
#include "tool_runner.h"
#include "zip_fixture.h"

namespace tool_test {
namespace {

const std::string kSource = "\xe3\x82\xbd\xe3\x83\xbc\xe3\x82\xb9";  // ソース
const std::string kDisplay = "\xe8\xa1\xa8\xe7\xa4\xba";             // 表示
const std::string kSourceCp932 = "\x83\x5c\x81\x5b\x83\x58";
const std::string kDisplayCp932 = "\x95\x5c\x8e\xa6";

class Names : public ToolTest {
protected:
    void SetUp() override
    {
        for (const char* fixture : {"infozip_cp932.zip", "infozip_cp437.zip", "python_utf8.zip"})
            std::filesystem::copy_file(std::filesystem::path(NAME_FIXTURES) / fixture,
                                       path(fixture));
        // As a DOS archiver writes it: backslashes between the folders, no UTF-8 mark.
        writeFile(path("dos_cp932.zip"),
                  legacyZip({{kSourceCp932 + "\\", "", true, false, true, ""},
                             {kSourceCp932 + "\\" + kDisplayCp932 + ".txt", "dos\n", false, false,
                              true, ""}}));
    }
};

struct TreeCase {
    std::string zip;
    std::string charset;  // empty: no --charset
    std::vector<std::string> tree;
};

TEST_F(Names, ExtractDecodesNamesInTheCharsetFromAPathAndFromStandardInput)
{
    const std::vector<std::string> japanese{kSource + "/", kSource + "/" + kDisplay + ".txt"};
    const std::vector<std::string> french{"Caf\xc3\xa9/", "Caf\xc3\xa9/na\xc3\xafve.txt"};
    const TreeCase cases[] = {
        {"infozip_cp932.zip", "CP932", japanese},
        {"infozip_cp932.zip", "shift_jis", japanese},
        {"dos_cp932.zip", "SJIS", japanese},
        {"infozip_cp437.zip", "cp437", french},
        {"python_utf8.zip",
         "CP932",
         {"plain.txt", "\xe6\x97\xa5\xe6\x9c\xac/",
          "\xe6\x97\xa5\xe6\x9c\xac/\xc3\xbc"
          "ber.txt"}},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.zip + " in " + c.charset);
        for (const bool standardInput : {false, true}) {
            std::filesystem::remove_all(path("out"));
            const ToolResult result =
                standardInput ? run({"extract", "-", "-C", "out", "--charset", c.charset}, c.zip)
                              : run({"extract", c.zip, "-C", "out", "--charset", c.charset});
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(listTree(path("out")), c.tree) << (standardInput ? "standard input" : "path");
        }
    }
    EXPECT_EQ(readAll(path("out") / std::filesystem::u8path("\xe6\x97\xa5\xe6\x9c\xac") /
                      std::filesystem::u8path("\xc3\xbc"
                                              "ber.txt")),
              "uber\n");
}

TEST_F(Names, WithoutACharsetNamesAreTakenAsStored)
{
    if (windowsExtractionRules())
        GTEST_SKIP() << "Windows reads such names in its OEM code page";
    const ToolResult result = run({"extract", "infozip_cp437.zip", "-C", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(listTree(path("out")),
              (std::vector<std::string>{"Caf\x82/", "Caf\x82/na\x8bve.txt"}));
}

TEST_F(Names, AnUnknownCharsetFailsEveryCommandNamingIt)
{
    const std::vector<std::vector<std::string>> commands{
        {"extract", "infozip_cp932.zip", "-C", "out"},
        {"extract", "infozip_cp932.zip", kSourceCp932 + "/" + kDisplayCp932 + ".txt", "-O"},
        {"list", "infozip_cp932.zip"},
        {"list", "--json", "-"},
        {"test", "infozip_cp932.zip"}};
    for (std::vector<std::string> args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const std::string input = args.back() == "-" ? "infozip_cp932.zip" : "";
        args.insert(args.end(), {"--charset", "KLINGON"});
        const ToolResult result = run(args, input);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("the character set 'KLINGON' of names is unknown"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(path("out")));
}

TEST_F(Names, TestAndListTakeTheCharsetToo)
{
    const ToolResult tested = run({"test", "dos_cp932.zip", "-v", "--charset", "CP932"});
    EXPECT_EQ(tested.status, 0) << tested.err;
    EXPECT_NE(tested.out.find(kSource + "/" + kDisplay + ".txt"), std::string::npos) << tested.out;
    const ToolResult listed = run({"list", "dos_cp932.zip", "--charset", "CP932"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("  " + kSource + "/" + kDisplay + ".txt\n"), std::string::npos)
        << listed.out;
}

TEST_F(Names, ListVerboseShowsTheCommentsOfEntriesAndArchive)
{
    const ToolResult text = run({"list", "-v", "infozip_cp932.zip", "--charset", "CP932"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find(kSource + "/\n    comment: a folder\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(kDisplay + ".txt\n    comment: " + kDisplay +
                            " file\ncomment: " + kSource + " archive\n2 entries, 7 bytes\n"),
              std::string::npos)
        << text.out;
    // Without -v the listing keeps its columns alone.
    const ToolResult plain = run({"list", "infozip_cp932.zip", "--charset", "CP932"});
    EXPECT_EQ(plain.out.find("comment"), std::string::npos) << plain.out;

    const ToolResult json =
        run({"list", "-v", "--json", "infozip_cp932.zip", "--charset", "CP932"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(
        json.out.find("\"complete\": true, \"comment\": \"" + kSource + " archive\", \"entries\""),
        std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"comment\": \"a folder\", \"refused\""), std::string::npos)
        << json.out;
}

// a, 0x80 and the four characters a\x80: one name each, told apart everywhere.
class LookAlikes : public ToolTest {
protected:
    void SetUp() override
    {
        if (windowsExtractionRules())
            GTEST_SKIP() << "Windows reads a name that is not UTF-8 in a code page";
        RawZip zip;
        zip.file(std::string("a\x80"), "bytes");
        zip.file("a\\x80", "characters");
        writeFile(path("alike.zip"), zip.finish());
        RawZip alone;
        alone.file(std::string("a\x80"), "bytes");
        alone.file("b", "b");
        writeFile(path("alone.zip"), alone.finish());
    }
};

TEST_F(LookAlikes, JsonTellsTheTwoNamesApart)
{
    const ToolResult result = run({"list", "--json", "alike.zip"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("{\"name\": \"a\\\\x80\", \"name_bytes\": \"6180\", \"type\""),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("{\"name\": \"a\\\\x80\", \"type\""), std::string::npos)
        << result.out;
}

TEST_F(LookAlikes, PatternsTakeANameAsTheListingShowsIt)
{
    struct Case {
        std::vector<std::string> patterns;
        std::vector<std::string> tree;
    };
    // The judge takes the backslash of the four characters as a separator.
    const std::vector<std::string> characters{"a/", "a/x80"};
    const Case cases[] = {
        {{"a\\x80"}, {"a\x80"}},     // the escape read back: the byte
        {{"a\\\\x80"}, characters},  // a quoted backslash: the four characters
        {{"?\\x80"}, {"a\x80"}},     // escapes and wildcards together
        {{"a?x80"}, characters},     // the bytes as ever
        {{"--exclude", "a\\x80"}, characters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patterns.back());
        std::filesystem::remove_all(path("out"));
        std::vector<std::string> args{"extract", "alike.zip", "-C", "out"};
        args.insert(args.end(), c.patterns.begin(), c.patterns.end());
        const ToolResult result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(listTree(path("out")), c.tree);
    }
    const ToolResult listed = run({"list", "alike.zip", "a\\x80"});
    EXPECT_NE(listed.out.find("1 entry, 5 bytes"), std::string::npos) << listed.out;
}

TEST_F(LookAlikes, ToStdoutTakesTheNameAsStoredFirstThenAsShown)
{
    // Only a, 0x80 there: the shown form names it.
    ToolResult result = run({"extract", "alone.zip", "a\\x80", "-O"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "bytes");
    // Both there: the name exactly as given wins, as it always has.
    result = run({"extract", "alike.zip", "a\\x80", "-O"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "characters");
    result = run({"extract", "alone.zip", "a\\x81", "-O"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("it has no entry named 'a\\x81'"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace tool_test
