// zorrt list: the aligned listing and its JSON twin, escaped names, entries marked as refused,
// standard input, and archives that cannot be read.
#include "file_checks.h"
#include "tool_runner.h"
#include "zip_fixture.h"

#include <sstream>

namespace tool_test {
namespace {

// Runs the tool's list command on small archives and compares status, output and error text with
// literals. The fixture puts names.zip and hostile.zip in place before each test, and some tests
// add archives of their own. Where the expected text depends on the system, refusalsHere supplies
// the reasons, and textMark and jsonMark shape them for the two output forms, so both are held to
// the same wording. Runs whose clock times are compared literally pass kUtc, or the result would
// depend on the machine's time zone.
const std::map<std::string, std::string> kUtc{{"TZ", "UTC"}};

class List : public ToolTest {
protected:
    // names.zip: a folder, a file, a link, a name with an escape sequence and one with a quote,
    // a tab; every entry modified at 2023-11-14 22:13:20 UTC.
    void SetUp() override
    {
        // Both listings must keep this order. The total of 8 bytes is 5 + 3: the link counts as 0
        // although its target has five characters, and the folder and the last file are empty.
        zortest::writeZip(
            path("names.zip"),
            {zortest::folder("dir/"), zortest::file("a.txt", "hello"),
             zortest::symbolicLink("l", "a.txt"), zortest::file("esc\x1b[31m.txt", "red"),
             zortest::file("q\"uo\tte", "")});
        // Called without an error_code, copy_file throws if the source is missing or the target
        // exists, so the test fails in set-up.
        std::filesystem::copy_file(HOSTILE_ZIP, path("hostile.zip"));
    }
};

// What Windows' rules refuse of names.zip: the link, and the names Windows forbids. Elsewhere
// every entry is accepted.
struct Refusals {
    // An empty string means the entry is accepted. The tests take link as the sign for all three,
    // so the three must be set together or left empty together.
    std::string link, escape, quote;
};

Refusals refusalsHere()
{
    if (!windowsExtractionRules())
        return {};
    // The order is that of the fields. The first backslash is doubled so that the reason holds the
    // four visible characters \x1b, not the control byte. The last name also holds a tab, but the
    // reason names the quote, which comes first.
    return {"it is a symbolic link; symbolic links are not extracted on Windows",
            "it holds the control character '\\x1b', which Windows does not allow in names",
            "it holds the character '\"', which Windows does not allow in names"};
}

std::string textMark(const std::string& reason)
{
    // The two leading spaces belong to the mark, so the line of an accepted entry ends right after
    // its name.
    return reason.empty() ? "" : "  [refused: " + reason + "]";
}

std::string jsonMark(const std::string& reason)
{
    std::string quoted;
    // Escaping the backslash and the quote is enough because the reasons hold no control
    // characters: \x1b in a reason becomes \\x1b in the JSON. An accepted entry gives a bare null,
    // without quotes.
    for (const char c : reason)
        quoted += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
    return reason.empty() ? "null" : "\"" + quoted + "\"";
}

TEST_F(List, ShowsTypeSizeTimeAndEscapedNameThenATotal)
{
    const Refusals refused = refusalsHere();
    const ToolResult result = run({"list", "names.zip"}, "", kUtc);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The control byte must come out as the visible text \x1b and the tab as \t, while the quote
    // stays as it is. The refused count appears only when there is something to count.
    EXPECT_EQ(result.out,
              "dir              0  2023-11-14 22:13  dir/\n"
              "file             5  2023-11-14 22:13  a.txt\n"
              "link             0  2023-11-14 22:13  l -> a.txt" +
                  textMark(refused.link) +
                  "\n"
                  "file             3  2023-11-14 22:13  esc\\x1b[31m.txt" +
                  textMark(refused.escape) +
                  "\n"
                  "file             0  2023-11-14 22:13  q\"uo\\tte" +
                  textMark(refused.quote) + "\n5 entries, 8 bytes" +
                  (refused.link.empty() ? "" : "; 3 refused") + "\n");
}

// The plain listing is written as the entries come, piece by piece: a long one is still every
// line in order, and then its total.
TEST_F(List, ALongListingComesWholeAndInOrder)
{
    std::vector<zortest::ZipEntry> entries;
    const int count = 4000;  // some 200 KiB of lines
    // The numbers are not padded, so f10 follows f9 here but would come before f2 if sorted by
    // name. A listing that sorted its entries would fail.
    for (int i = 0; i < count; ++i)
        entries.push_back(zortest::file("folder/f" + std::to_string(i) + ".txt", "x"));
    zortest::writeZip(path("long.zip"), entries);
    const ToolResult result = run({"list", "long.zip"}, "", kUtc);
    EXPECT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    int next = 0;
    // The order of the two conditions matters: after the last entry, getline still reads one more
    // line, the total, before the count stops the loop. The check of line below relies on that.
    while (std::getline(lines, line) && next < count) {
        const std::string name = "folder/f" + std::to_string(next) + ".txt";
        // On a shorter line the subtraction below would wrap round to a huge position and substr
        // would throw.
        ASSERT_GE(line.size(), name.size());
        ASSERT_EQ(line.substr(line.size() - name.size()), name) << "line " << next;
        ++next;
    }
    EXPECT_EQ(next, count);
    // Each file holds one byte, so the byte total equals the entry count.
    EXPECT_EQ(line, std::to_string(count) + " entries, " + std::to_string(count) + " bytes");
    EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST_F(List, JsonCarriesTheSameEntriesForScripts)
{
    const Refusals refused = refusalsHere();
    // No time zone is passed: JSON gives the time as seconds since 1970, and 1700000000 is
    // 2023-11-14 22:13:20 UTC everywhere.
    const ToolResult result = run({"list", "--json", "names.zip"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "{\"archive\": \"names.zip\", \"complete\": true, \"comment\": \"\", \"entries\": [\n"
              "  {\"name\": \"dir/\", \"type\": \"dir\", \"size\": 0, \"modified\": 1700000000, "
              "\"refused\": null},\n"
              "  {\"name\": \"a.txt\", \"type\": \"file\", \"size\": 5, \"modified\": "
              "1700000000, \"refused\": null},\n"
              "  {\"name\": \"l\", \"type\": \"link\", \"size\": 0, \"modified\": 1700000000, "
              "\"target\": \"a.txt\", \"refused\": " +
                  jsonMark(refused.link) +
                  "},\n"
                  "  {\"name\": \"esc\\u001b[31m.txt\", \"type\": \"file\", \"size\": 3, "
                  "\"modified\": 1700000000, \"refused\": " +
                  jsonMark(refused.escape) +
                  "},\n"
                  "  {\"name\": \"q\\\"uo\\u0009te\", \"type\": \"file\", \"size\": 0, "
                  "\"modified\": 1700000000, \"refused\": " +
                  jsonMark(refused.quote) +
                  "}\n"
                  "], \"total\": {\"entries\": 5, \"bytes\": 8, \"refused\": " +
                  (refused.link.empty() ? "0" : "3") + "}}\n");
}

TEST_F(List, RefusedEntriesAreMarkedWithTheReasonAndCounted)
{
    const ToolResult text = run({"list", "hostile.zip"});
    EXPECT_EQ(text.status, 0) << text.err;
    // The '..' reason is expected on each system, so refusalsHere is not needed. The search starts
    // at the name because the time before it depends on the zone. A single entry is counted as "1
    // entry".
    EXPECT_NE(text.out.find("../evil.txt  [refused: it leaves the destination (a '..' component)]"
                            "\n1 entry, 42 bytes; 1 refused\n"),
              std::string::npos)
        << text.out;
    const ToolResult json = run({"list", "--json", "hostile.zip"});
    EXPECT_NE(json.out.find("\"refused\": \"it leaves the destination (a '..' component)\"}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"total\": {\"entries\": 1, \"bytes\": 42, \"refused\": 1}"),
              std::string::npos)
        << json.out;
    // Listing writes nothing, not even the refused entry's neighbours.
    EXPECT_FALSE(std::filesystem::exists(path("evil.txt")));
}

TEST_F(List, StandardInputListsAsThePathDoes)
{
    const ToolResult byPath = run({"list", "names.zip"}, "", kUtc);
    // The second argument names the file that is fed to standard input.
    const ToolResult fromStdin = run({"list", "-"}, "names.zip", kUtc);
    EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, byPath.out);
    const ToolResult json = run({"list", "-", "--json"}, "names.zip");
    // rfind from position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(json.out.rfind("{\"archive\": \"-\", ", 0), 0u) << json.out;
    EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
}

TEST_F(List, AnArchiveThatCannotBeReadFailsWithItsName)
{
    writeFile(path("text.zip"), std::string(200, 't'));
    const ToolResult byPath = run({"list", "text.zip"});
    EXPECT_EQ(byPath.status, 1);
    EXPECT_EQ(byPath.out, "");
    EXPECT_NE(byPath.err.find("text.zip: it is not a zip archive"), std::string::npos)
        << byPath.err;

    const ToolResult fromStdin = run({"list", "-"}, "text.zip");
    EXPECT_EQ(fromStdin.status, 1);
    EXPECT_NE(fromStdin.err.find("standard input: it is not a zip archive"), std::string::npos)
        << fromStdin.err;
    // The message must speak of standard input, not of a file name the user did not give.
    EXPECT_EQ(fromStdin.err.find("zorrt-stdin"), std::string::npos) << fromStdin.err;

    const ToolResult missing = run({"list", "missing.zip"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.zip"), std::string::npos) << missing.err;
}

// What --help says of the status holds: the archive read whole, a pattern matching nothing.
TEST_F(List, APatternThatMatchesNothingGivesStatusOneAsTheHelpSays)
{
    const ToolResult help = run({"list", "--help"});
    // The searched text includes the line break of the help, so wrapping that paragraph
    // differently means changing this string too.
    EXPECT_NE(help.out.find("and 1 when it could not or when a\nPATTERN matched no entry."),
              std::string::npos)
        << help.out;
    // One pattern matches and one does not: the matching entry is still listed, yet the status is
    // 1. The last run drops the unmatched pattern and gets 0.
    const ToolResult unmatched = run({"list", "names.zip", "a.txt", "nothing*"});
    EXPECT_EQ(unmatched.status, 1);
    EXPECT_NE(unmatched.out.find("a.txt"), std::string::npos) << unmatched.out;
    EXPECT_NE(unmatched.err.find("the pattern 'nothing*' matched no entry"), std::string::npos)
        << unmatched.err;
    EXPECT_EQ(run({"list", "names.zip", "a.txt"}).status, 0);
}

// Wrong usage gives status 2, apart from the 1 of an unreadable archive. The printed size tells
// the cases apart: 1 for the missing archive, 3 for the unknown option.
TEST_F(List, NeedsAnArchiveAndKnownOptions)
{
    // Operands after the archive are patterns (see the selection tests).
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, {"list", "--bogus", "a"}})
        EXPECT_EQ(run(args).status, 2) << args.size();
}

}  // namespace
}  // namespace tool_test
