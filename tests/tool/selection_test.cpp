// zorrt extract with patterns, --exclude, --strip-components, -k and -O; zorrt test; zorrt list
// with patterns and -v: what each command line writes, prints and returns.
#include "file_checks.h"
#include "raw_zip.h"
#include "tool_runner.h"
#include "zip_fixture.h"

#include <cstdio>

namespace tool_test {
namespace {

// Gives each test two archives: proj.zip, where every entry extracts, and one.zip, which holds one
// entry of each kind that -O and test treat differently: a folder, a file, a symbolic link and a
// name that leaves the destination. Tests run the tool on them and check the files, the text and
// the exit status.
class Selection : public ToolTest {
protected:
    // proj.zip has six entries, the folder docs/ among them, and five files of one byte each, the
    // source of the counts expected below. src/, src/lib/ and docs/sub/ have no entry of their own
    // and come into being through the files in them. Each file holds a different letter, so joined
    // output shows which files were written and in what order.
    void SetUp() override
    {
        zortest::writeZip(path("proj.zip"),
                          {zortest::folder("docs/"), zortest::file("docs/a.txt", "a"),
                           zortest::file("docs/sub/b.md", "b"), zortest::file("src/main.c", "m"),
                           zortest::file("src/lib/x.c", "x"), zortest::file("README", "r")});
        // Stored without compression, the file takes 6 bytes in the archive as well, which the
        // verbose listing expects.
        zortest::writeZip(
            path("one.zip"),
            {zortest::folder("docs/"), zortest::file("docs/bin", std::string("\0bin\r\n", 6)),
             zortest::symbolicLink("l", "docs/bin"), zortest::file("../evil", "e")},
            "zip:compression=store");
    }

    // Everything in the test's folder but the temporary folder.
    std::vector<std::string> everything() const
    {
        std::vector<std::string> names;
        for (const std::string& name : tree("."))
            if (name.compare(0, 5, ".tmp/") != 0)
                names.push_back(name);
        return names;
    }
};

struct ExtractCase {
    std::vector<std::string> args;  // after "extract proj.zip -C out"
    int status;
    std::vector<std::string> tree;  // of out
    std::string error;              // a part of standard error; empty: none at all
};

TEST_F(Selection, ExtractChoosesStripsAndReportsUnmatchedPatterns)
{
    const std::vector<std::string> docs{"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.md"};
    const ExtractCase cases[] = {
        {{"docs"}, 0, docs, ""},
        {{"docs/"}, 0, docs, ""},
        {{"src/*.c"}, 0, {"src/", "src/main.c"}, ""},
        {{"src/**.c", "README"},
         0,
         {"README", "src/", "src/lib/", "src/lib/x.c", "src/main.c"},
         ""},
        {{"--exclude", "*.md", "--exclude=lib"},
         0,
         {"README", "docs/", "docs/a.txt", "src/", "src/main.c"},
         ""},
        {{"docs", "*.c"}, 1, docs, "the pattern '*.c' matched no entry"},
        {{"--strip-components", "1"},
         0,
         {"a.txt", "lib/", "lib/x.c", "main.c", "sub/", "sub/b.md"},
         ""},
        {{"--strip-components", "2", "src"}, 0, {"x.c"}, ""},
    };
    // A fresh folder for each case, out0, out1 and so on, since tree(out) must show one run's
    // files alone.
    int run_ = 0;
    for (const ExtractCase& c : cases) {
        const std::string out = "out" + std::to_string(run_++);
        std::vector<std::string> args{"extract", "proj.zip", "-C", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolResult result = run(args);
        EXPECT_EQ(result.status, c.status) << out << " " << result.err;
        EXPECT_EQ(tree(out), c.tree) << out;
        if (c.error.empty()) {
            EXPECT_EQ(result.err, "") << out;
        } else {
            EXPECT_NE(result.err.find(c.error), std::string::npos) << out << " " << result.err;
        }
    }
}

// Status 2 marks a command line refused before any work, against 1 for work that failed. -O needs
// an entry to write and goes with neither --strip-components nor -C; the count to strip must be a
// number that is not negative.
TEST_F(Selection, BadSelectionsAreUsageErrors)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"extract", "proj.zip", "--strip-components", "x"},
          {"extract", "proj.zip", "--strip-components", "-1"},
          {"extract", "proj.zip", "-O"},
          {"extract", "proj.zip", "a", "-O", "--strip-components", "1"},
          {"extract", "proj.zip", "docs/a.txt", "-O", "-C", "out"},
          {"test"},
          {"test", "proj.zip", "--strip-components", "1"}}) {
        const ToolResult result = run(args);
        EXPECT_EQ(result.status, 2) << args.size() << " " << result.err;
    }
    EXPECT_EQ(everything(), (std::vector<std::string>{"one.zip", "proj.zip"}));
}

TEST_F(Selection, KeepOldFilesLeavesThemAndSaysSo)
{
    ASSERT_EQ(run({"extract", "proj.zip", "-C", "out"}).status, 0);
    writeFile(path("out/docs/a.txt"), "mine");
    // Four of the five files now remain, so the run with -k must write README and keep four, which
    // is the count in its summary; the folder docs/ exists as well but is not counted.
    std::filesystem::remove(path("out/README"));
    // Keeping them is what was asked: status 0, as with bsdtar -k and unzip -n.
    const ToolResult kept = run({"extract", "-k", "proj.zip", "-C", "out"});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(readFile(path("out/docs/a.txt")), "mine");
    EXPECT_EQ(readFile(path("out/README")), "r");
    EXPECT_NE(kept.err.find("entry 'docs/a.txt' kept: 'docs/a.txt' exists in the destination"),
              std::string::npos)
        << kept.err;
    EXPECT_NE(kept.out.find("; 4 existing files kept\n"), std::string::npos) << kept.out;
    // Without -k the same extraction replaces them.
    const ToolResult replaced = run({"extract", "proj.zip", "-C", "out"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(readFile(path("out/docs/a.txt")), "a");
}

struct ToStdoutCase {
    std::string name;
    int status;
    std::string out;
    std::string error;
};

TEST_F(Selection, ToStdoutWritesOneFileEntryAndNothingToDisk)
{
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end.
    const std::string bytes("\0bin\r\n", 6);
    // A leading ./ in the name asked for is ignored, and docs finds the entry docs/. A single
    // plain name that is no file is an error with its kind as the reason, unlike a set of
    // patterns, from which the files are picked out.
    const ToStdoutCase cases[] = {
        {"docs/bin", 0, bytes, ""},
        {"./docs/bin", 0, bytes, ""},
        {"docs", 1, "", "entry 'docs/' is a folder, not a file"},
        {"l", 1, "", "entry 'l' is a symbolic link, not a file"},
        {"../evil", 1, "", "entry '../evil' refused: it leaves the destination"},
        {"missing", 1, "", "it has no entry named 'missing'"},
    };
    for (const ToStdoutCase& c : cases) {
        const ToolResult result = run({"extract", "one.zip", c.name, "-O"});
        EXPECT_EQ(result.status, c.status) << c.name << " " << result.err;
        EXPECT_EQ(result.out, c.out) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(result.err, "") << c.name;
        } else {
            EXPECT_NE(result.err.find(c.error), std::string::npos) << c.name << " " << result.err;
        }
    }
    const ToolResult piped = run({"extract", "-", "--to-stdout", "docs/bin"}, "one.zip");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, bytes);
    EXPECT_EQ(everything(), (std::vector<std::string>{"one.zip", "proj.zip"}));
    EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
}

// As bsdtar -O and unzip -p: every file entry chosen, in archive order, not in pattern order.
TEST_F(Selection, ToStdoutWithPatternsWritesEveryChosenFileInArchiveOrder)
{
    const std::string bytes("\0bin\r\n", 6);
    const struct {
        std::vector<std::string> args;  // after "extract ARCHIVE"
        int status;
        std::string out;
        std::string error;  // a part of standard error; empty: none at all
    } cases[] = {
        {{"proj.zip", "docs/**", "-O"}, 0, "ab", ""},
        {{"proj.zip", "README", "src/*.c", "-O"}, 0, "mr", ""},
        {{"proj.zip", "**.c", "--exclude", "x.c", "-O"}, 0, "m", ""},
        {{"proj.zip", "README", "-O", "--exclude", "README"}, 1, "", "choose no file entry"},
        {{"proj.zip", "nothing*", "-O"}, 1, "", "the pattern 'nothing*' matched no entry"},
        // A refused entry is said and the others still come.
        {{"one.zip", "docs", "../evil", "-O"}, 1, bytes, "entry '../evil' refused"},
        {{"one.zip", "l*", "-O"}, 1, "", "the patterns choose no file entry to write out"},
    };
    for (const auto& c : cases) {
        const std::string shown = ::testing::PrintToString(c.args);
        std::vector<std::string> args{"extract"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolResult result = run(args);
        EXPECT_EQ(result.status, c.status) << shown << " " << result.err;
        EXPECT_EQ(result.out, c.out) << shown;
        if (c.error.empty()) {
            EXPECT_EQ(result.err, "") << shown;
        } else {
            EXPECT_NE(result.err.find(c.error), std::string::npos) << shown << " " << result.err;
        }
    }
    EXPECT_EQ(everything(), (std::vector<std::string>{"one.zip", "proj.zip"}));
}

// Flips a byte of the data after marker in the archive: its CRC no longer holds.
void damageAfter(const std::filesystem::path& zip, const std::string& marker)
{
    // The marker must lie in the archive as plain text, so the entry has to be stored
    // uncompressed.
    std::string bytes = readFile(zip);
    const std::size_t at = bytes.find(marker);
    // ASSERT_NE returns from this function alone; the calling test goes on.
    ASSERT_NE(at, std::string::npos);
    // XOR with 1 is sure to change the byte and keeps the length: after MARK: the p (0x70) becomes
    // q (0x71), and the headers and offsets still fit.
    bytes[at + marker.size()] = static_cast<char>(bytes[at + marker.size()] ^ 0x01);
    writeFile(zip, bytes);
}

TEST_F(Selection, TestReadsEverythingWritesNothingAndFailsOnlyForProblems)
{
    zortest::writeZip(path("damaged.zip"),
                      {zortest::file("ok", "fine"), zortest::file("bad", "MARK:payload")},
                      "zip:compression=store");
    damageAfter(path("damaged.zip"), "MARK:");
    // Patterns count what they choose: docs is the folder and two files, 3 entries and 2 bytes,
    // and without *.md 2 entries and 1 byte. In damaged.zip the bad entry stays out of the sums,
    // leaving ok with its 4 bytes, and not choosing it makes the test succeed.
    struct Case {
        std::vector<std::string> args;
        std::string stdinFile;
        int status;
        std::string out;
        std::vector<std::string> errors;  // one line each
    } const cases[] = {
        {{"test", "proj.zip"}, "", 0, "6 entries, 5 bytes tested\n", {}},
        {{"test", "-"}, "proj.zip", 0, "6 entries, 5 bytes tested\n", {}},
        {{"test", "-q", "proj.zip"}, "", 0, "", {}},
        {{"test", "damaged.zip"},
         "",
         1,
         "1 entry, 4 bytes tested; 1 error: extraction would fail\n",
         {"zorarchiver: damaged.zip: entry 'bad' is damaged or truncated"}},
        {{"test", "one.zip"},
         "",
         1,
         "",
         {"zorarchiver: one.zip: entry '../evil' refused: it leaves the destination"}},
        // Patterns and --exclude choose what is tested, as for extract.
        {{"test", "proj.zip", "docs"}, "", 0, "3 entries, 2 bytes tested\n", {}},
        {{"test", "-", "docs", "--exclude", "*.md"},
         "proj.zip",
         0,
         "2 entries, 1 byte tested\n",
         {}},
        {{"test", "damaged.zip", "ok"}, "", 0, "1 entry, 4 bytes tested\n", {}},
        {{"test", "damaged.zip", "--exclude", "bad"}, "", 0, "1 entry, 4 bytes tested\n", {}},
        {{"test", "proj.zip", "README", "nothing"},
         "",
         1,
         "1 entry, 1 byte tested; 1 error: extraction would fail\n",
         {"zorarchiver: proj.zip: the pattern 'nothing' matched no entry"}},
    };
    // A copy of the row, because the expected errors may grow by one below.
    for (auto c : cases) {
        // Where links are not extracted, the link is refused as well.
        if (c.args.back() == "one.zip" && windowsExtractionRules())
            c.errors.push_back("zorarchiver: one.zip: entry 'l' refused");
        const ToolResult result = run(c.args, c.stdinFile);
        const std::string shown = c.args.back();
        EXPECT_EQ(result.status, c.status) << shown << " " << result.err;
        // An empty out with status 1 means the summary is left unchecked, as for one.zip; with
        // status 0, as for -q, it means no output at all.
        if (!c.out.empty() || c.status == 0) {
            EXPECT_EQ(result.out, c.out) << shown;
        }
        std::size_t lines = 0;
        for (char ch : result.err)
            lines += ch == '\n' ? 1 : 0;
        // Counting lines catches a message that the row does not expect, which the searches below
        // would pass over.
        EXPECT_EQ(lines, c.errors.size()) << shown << " " << result.err;
        for (const std::string& error : c.errors)
            EXPECT_NE(result.err.find(error), std::string::npos) << shown << " " << result.err;
    }
    const ToolResult verbose = run({"test", "-v", "proj.zip"});
    EXPECT_NE(verbose.out.find("    testing: docs/sub/b.md  OK\n"), std::string::npos)
        << verbose.out;
    EXPECT_EQ(everything(), (std::vector<std::string>{"damaged.zip", "one.zip", "proj.zip"}));
    EXPECT_EQ(leftoverTemporaryFiles(), std::vector<std::string>{});
}

TEST_F(Selection, ListTakesPatternsAndShowsMethodSizesAndCrcWithVerbose)
{
    // src chooses src/main.c and src/lib/x.c, and excluding lib leaves the first: 1 entry, 1 byte.
    const ToolResult chosen = run({"list", "proj.zip", "src", "--exclude", "lib"});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_NE(chosen.out.find("src/main.c\n"), std::string::npos) << chosen.out;
    EXPECT_EQ(chosen.out.find("x.c"), std::string::npos) << chosen.out;
    EXPECT_NE(chosen.out.find("1 entry, 1 byte\n"), std::string::npos) << chosen.out;

    const ToolResult unmatched = run({"list", "proj.zip", "nothing"});
    EXPECT_EQ(unmatched.status, 1);
    EXPECT_NE(unmatched.err.find("the pattern 'nothing' matched no entry"), std::string::npos)
        << unmatched.err;

    // crc32 of "\0bin\r\n", stored: 6 bytes in the archive too.
    const std::string crc = [] {
        // Eight hex digits and the closing zero take 9 of the 12 bytes; %08x keeps leading zeros,
        // as the listing must.
        char text[12];
        std::snprintf(text, sizeof text, "%08x",
                      static_cast<unsigned>(zortest::crc32Of(std::string("\0bin\r\n", 6), 0, 6)));
        return std::string(text);
    }();
    const ToolResult text = run({"list", "-v", "one.zip", "docs/bin"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("stored               6  " + crc + "  docs/bin\n"), std::string::npos)
        << text.out;
    const ToolResult json = run({"list", "-v", "--json", "one.zip", "docs/bin"});
    EXPECT_NE(json.out.find("\"method\": \"stored\", \"compressed\": 6, \"crc\": \"" + crc + "\""),
              std::string::npos)
        << json.out;
    const ToolResult plain = run({"list", "--json", "one.zip"});
    EXPECT_EQ(plain.out.find("\"method\""), std::string::npos) << plain.out;
}

}  // namespace
}  // namespace tool_test
