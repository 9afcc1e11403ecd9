// Windows: a name on the command line reaches the libraries, which take the ANSI code page,
// whatever that code page can spell (by its short name, a missing destination made first), or
// the tool says plainly that it cannot; and the libraries' texts show names as they were typed.
// CTest runs this program under code pages 1252 and 932 (wine takes the ANSI code page from
// the locale it is started in), so each case uses a name the code page in use spells or not.
#include "tool_runner.h"
#include "zip_fixture.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace tool_test {
namespace {

class NamesOnTheCommandLine : public ToolTest {
protected:
    // The tool in the tests' own locale, which wine takes the code page and the character set
    // of its files' names from; messages stay English unless --lang says otherwise.
    ToolResult runHere(const std::vector<std::string>& args) const
    {
        const char* locale = std::getenv("LC_ALL");
        return run(args, "",
                   {{"LC_ALL", ""}, {"LC_CTYPE", locale ? locale : ""}, {"LC_MESSAGES", "C"}});
    }

    // A zip of one file, under a name of any code page.
    void writeZipNamed(const std::string& utf8)
    {
        zortest::writeZip(path("made.zip"), {zortest::file("inside.txt", "x")});
        std::filesystem::rename(path("made.zip"), path(".") / std::filesystem::u8path(utf8));
    }
};

// The ANSI code page of the tests, which the tool they start inherits.
std::string codePage() { return std::to_string(GetACP()); }

// In 1252 the accents, in 932 the kana; neither spells both at once.
std::string spellable() { return GetACP() == 932 ? "データ" : "résumé"; }
const char kUnspellable[] = "データ-résumé";

std::filesystem::path in(const std::filesystem::path& folder, const std::string& utf8)
{
    return folder / std::filesystem::u8path(utf8);
}

struct NameCase {
    const char* what;
    std::string name;  // UTF-8, as typed
    bool archiveExists;
    int status;
    std::string error;  // the whole of standard error
};

TEST_F(NamesOnTheCommandLine, AnArchiveIsOpenedByAnyNameOrRefusedPlainly)
{
    if (GetACP() == CP_UTF8)
        GTEST_SKIP() << "the ANSI code page is UTF-8: it spells every name";
    const NameCase cases[] = {
        {"spellable", spellable() + ".zip", true, 0, ""},
        {"unspellable, by its short name", std::string(kUnspellable) + ".zip", true, 0, ""},
        {"unspellable and missing", std::string(kUnspellable) + ".zip", false, 1,
         "zorrt: '" + std::string(kUnspellable) + ".zip' cannot be spelled in code page " +
             codePage() + ", and there is no such file\n"},
        {"spellable and missing", spellable() + "-missing.zip", false, 1,
         "zorarchiver: " + spellable() + "-missing.zip: cannot open the archive"},
    };
    for (const NameCase& each : cases) {
        SCOPED_TRACE(each.what);
        if (each.archiveExists)
            writeZipNamed(each.name);
        const ToolResult listed = runHere({"list", each.name});
        EXPECT_EQ(listed.status, each.status) << listed.err;
        if (each.status == 0) {
            EXPECT_NE(listed.out.find("inside.txt"), std::string::npos) << listed.out;
            EXPECT_EQ(listed.err, "");
        } else {
            EXPECT_EQ(listed.err.rfind(each.error, 0), 0u) << listed.err;
            EXPECT_EQ(listed.err.find("\\x"), std::string::npos) << "escaped: " << listed.err;
        }
        std::filesystem::remove(in(path("."), each.name));
    }
}

TEST_F(NamesOnTheCommandLine, AMissingDestinationIsMadeUnderTheNameTyped)
{
    zortest::writeZip(path("pack.zip"), {zortest::folder("sub/"), zortest::file("sub/a.txt", "a")});
    for (const std::string& destination :
         {spellable(), std::string(kUnspellable), std::string(kUnspellable) + "/deeper"}) {
        SCOPED_TRACE(destination);
        const ToolResult extracted = runHere({"extract", "pack.zip", "-C", destination});
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        EXPECT_EQ(readFile(in(path("."), destination + "/sub/a.txt")), "a");
        // Into the same folder again: it exists now, and is found by its short name.
        const ToolResult again = runHere({"extract", "pack.zip", "-C", destination});
        EXPECT_EQ(again.status, 0) << again.err;
    }
    // No folder under a name with '?' in place of what could not be spelled, nor any other.
    std::set<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(path("."))) {
        const std::string name = entry.path().filename().u8string();
        if (name[0] != '.')  // the tests' TMPDIR
            made.insert(name);
    }
    EXPECT_EQ(made, (std::set<std::string>{"pack.zip", spellable(), kUnspellable}));
}

TEST_F(NamesOnTheCommandLine, OtherNamesOfACommandAreSpelledAsWell)
{
    // A file to read and its output, both by names the code page cannot spell.
    writeFile(in(path("."), std::string(kUnspellable) + ".txt"), "text\n");
    writeFile(in(path("."), "out-" + std::string(kUnspellable) + ".txt"), "old\n");
    const ToolResult read = runHere({"read", std::string(kUnspellable) + ".txt", "-o",
                                     "out-" + std::string(kUnspellable) + ".txt"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(readFile(in(path("."), "out-" + std::string(kUnspellable) + ".txt")), "text\n");

    // An output that does not exist yet has no short name: said so, nothing written.
    const ToolResult missing = runHere(
        {"read", std::string(kUnspellable) + ".txt", "-o", "new-" + std::string(kUnspellable)});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "zorrt: 'new-" + std::string(kUnspellable) +
                               "' cannot be spelled in code page " + codePage() +
                               ", and there is no such file\n");
    EXPECT_FALSE(std::filesystem::exists(in(path("."), "new-" + std::string(kUnspellable))));
}

TEST_F(NamesOnTheCommandLine, PatternsMatchTheArchivesNamesAsTyped)
{
    zortest::writeZip(path("pack.zip"),
                      {zortest::file(spellable() + ".txt", "1"), zortest::file("other.txt", "2")});
    const ToolResult listed = runHere({"list", "pack.zip", spellable() + ".*"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find(spellable() + ".txt"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("other.txt"), std::string::npos) << listed.out;
}

struct TextCase {
    const char* what;
    std::vector<std::string> args;  // {NAME} stands for the name
    std::string expected;           // in standard output and error together
};

TEST_F(NamesOnTheCommandLine, LibraryTextsShowNamesAsTypedInEitherLanguage)
{
    const std::string name = spellable() + ".m";
    encodeFile("sample.m", "text");
    std::filesystem::rename(path("sample.m"), in(path("."), name));
    const TextCase cases[] = {
        {"zorrt's banner, English", {"info", name}, "FILENAME:    " + name},
        {"zorrt's banner, Japanese", {"--lang", "ja", "info", name}, "ファイル名:    " + name},
        {"zorrt's error, Japanese",
         {"--lang", "ja", "read", "absent-" + name},
         "ファイル 'absent-" + name + "' を開けませんでした\n"},
        {"zorrt's error, English",
         {"read", "absent-" + name},
         "Failed to open file 'absent-" + name + "'.\n"},
        {"zorarchiver's path",
         {"test", "missing-" + spellable() + ".zip"},
         "zorarchiver: missing-" + spellable() + ".zip: "},
        // zorrtcrypto escapes the ANSI name it was given before the tool sees it.
        {"zorrtcrypto's key file",
         {"read", name, "--key-file", spellable() + ".key"},
         "zorrtcrypto: cannot read key file '" + spellable() + ".key': "},
    };
    for (const TextCase& each : cases) {
        SCOPED_TRACE(each.what);
        const ToolResult result = runHere(each.args);
        const std::string shown = result.out + result.err;
        EXPECT_NE(shown.find(each.expected), std::string::npos) << shown;
        EXPECT_EQ(shown.find("\xEF\xBF\xBD"), std::string::npos) << "a replacement: " << shown;
        EXPECT_EQ(shown.find("\\x"), std::string::npos) << "an escape: " << shown;
    }
}

}  // namespace
}  // namespace tool_test
