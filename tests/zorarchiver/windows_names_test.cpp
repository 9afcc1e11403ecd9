// Names that Windows would read as another name, a device or an alternate data stream, names
// that differ only in case, names outside any code page, and what a second extraction and the
// archive file itself are left as. The rules are checked on every system; extraction follows
// them where names follow Windows' rules.
#include "test_platform.h"
#include "zip_fixture.h"

#include <zorarchiver/engine/entry_rules.h>
#include <zorarchiver/engine/plan.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace zortest;

namespace {

int extractTo(const fs::path& zip, const fs::path& dest)
{
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    return reader->extractTo(zip.string().c_str(), dest.string().c_str());
}

struct NameCase {
    const char* name;
    const char* reason;  // part of the reason Windows' rules give; null: accepted
};

const NameCase kNames[] = {
    {"...", "'...' is only dots and blanks"},
    {"a/. ./b", "'. .' is only dots and blanks"},
    {" ", "' ' is only dots and blanks"},
    {"dir./f.txt", "'dir.' ends in a dot or a blank"},
    {"f.txt ", "'f.txt ' ends in a dot or a blank"},
    {"CON", "'CON' is a device name on Windows"},
    {"sub/nul.txt", "'nul.txt' is a device name"},
    {"Com1.log", "'Com1.log' is a device name"},
    {"lpt9", "'lpt9' is a device name"},
    {"aux.tar.gz", "'aux.tar.gz' is a device name"},
    {"prn .txt", "'prn .txt' is a device name"},
    {"conout$", "'conout$' is a device name"},
    // Windows counts the superscripts 1 to 3 as digits too, and reserves 0 as well.
    {u8"COM¹", u8"'COM¹' is a device name"},
    {u8"com².log", u8"'com².log' is a device name"},
    {u8"LPT³.txt", u8"'LPT³.txt' is a device name"},
    {u8"d/lPt¹.tar.gz", u8"'lPt¹.tar.gz' is a device name"},
    {"COM0", "'COM0' is a device name"},
    {"lpt0.txt", "'lpt0.txt' is a device name"},
    {"notes.txt:hidden", "the character ':'"},
    {"what?", "the character '?'"},
    {"star*", "the character '*'"},
    {"pipe|d", "the character '|'"},
    {"<in>", "the character '<'"},
    {"say\"hi\"", "the character '\"'"},
    {"bell\x07", "the control character '\\x07'"},
    {"line\nfeed", "the control character '\\n'"},
    // Names that look alike but are ordinary files on Windows too.
    {"console.txt", nullptr},
    {"com10", nullptr},
    {u8"com⁴.txt", nullptr},  // no other superscript is a digit to Windows
    {u8"LPT¹0", nullptr},
    {"nul_/x", nullptr},
    {".hidden", nullptr},
    {"a..b", nullptr},
    {"my file.txt", nullptr},
    {u8"Grüße/日本語.txt", nullptr},
};

TEST(ZorarchiverWindowsNames, EachRuleRefusesItsNamesAndOnlyOnWindows)
{
    for (const NameCase& c : kNames) {
        const zorarchiver::NameCheck windows = zorarchiver::checkEntryName(c.name, true);
        if (c.reason == nullptr) {
            EXPECT_EQ(windows.reason, "") << c.name;
            EXPECT_FALSE(windows.name.empty()) << c.name;
        } else {
            EXPECT_NE(windows.reason.find(c.reason), std::string::npos)
                << c.name << ": " << windows.reason;
            EXPECT_EQ(windows.name, "") << c.name;
        }
        // On other systems these are ordinary names, written where they say.
        const zorarchiver::NameCheck posix = zorarchiver::checkEntryName(c.name, false);
        EXPECT_EQ(posix.reason, "") << c.name;
    }
    // The rules that hold everywhere still come first.
    EXPECT_EQ(zorarchiver::checkEntryName("c:nul", true).reason, "it names a drive");
    EXPECT_EQ(zorarchiver::checkEntryName("../CON", true).reason,
              "it leaves the destination (a '..' component)");
}

TEST(ZorarchiverWindowsNames, OnlyDifferentCaseClashesAndTwoFoldersDoNot)
{
    zorarchiver::CaseClashes clashes(true);
    EXPECT_EQ(clashes.refusalOf("Docs/README", false), "");
    EXPECT_EQ(clashes.refusalOf("Docs/README", false), "");  // the same name again replaces
    EXPECT_EQ(clashes.refusalOf("docs/readme", false),
              "its name differs only in case from the entry 'Docs/README', and Windows would "
              "write both to one file");
    EXPECT_EQ(clashes.refusalOf("Docs", true), "");
    EXPECT_EQ(clashes.refusalOf("DOCS", true), "");         // one folder either way
    EXPECT_NE(clashes.refusalOf("docs/readme", true), "");  // a folder would replace the file
    EXPECT_EQ(clashes.refusalOf("docs/other", false), "");

    zorarchiver::CaseClashes posix(false);
    EXPECT_EQ(posix.refusalOf("README", false), "");
    EXPECT_EQ(posix.refusalOf("readme", false), "");
}

TEST(ZorarchiverWindowsNames, ACaseClashTakesTheOrderedPass)
{
    std::vector<zorarchiver::Entry> entries(3);
    entries[0].name = "a/README";
    entries[1].name = "a/other";
    entries[2].name = "A/readme";
    for (zorarchiver::Entry& e : entries)
        e.type = zorarchiver::EntryType::File;
    EXPECT_FALSE(zorarchiver::independentEntries(entries, true));
    EXPECT_TRUE(zorarchiver::independentEntries(entries, false));
}

// Every refused name is reported with its reason, the rest of the archive extracts, and nothing
// reaches an alternate data stream, a device or a folder other than the one named.
TEST(ZorarchiverWindowsNames, RefusedNamesAreReportedAndTheRestExtracts)
{
    if (!windowsNames())
        GTEST_SKIP() << "names follow POSIX rules here";
    TempFolder tmp;
    std::vector<ZipEntry> entries;
    std::size_t refused = 0;
    for (const NameCase& c : kNames) {
        entries.push_back(file(c.name, "data"));
        refused += c.reason != nullptr;
    }
    entries.push_back(file("ok.txt", "ok"));
    const fs::path zip = tmp / "names.zip";
    writeZip(zip, entries);
    Capture capture;
    EXPECT_NE(extractTo(zip, tmp / "dest"), 0);
    ASSERT_EQ(capture.errors.size(), refused) << capture.allErrors();
    std::size_t at = 0;
    for (const NameCase& c : kNames) {
        if (c.reason == nullptr)
            continue;
        const std::string& message = capture.errors[at++];
        EXPECT_EQ(message.rfind("zorarchiver: " + zip.string() + ": entry '", 0), 0u) << message;
        EXPECT_NE(message.find("' refused: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;  // escaped, one line
    }
    EXPECT_EQ(listTree(tmp / "dest"),
              (std::vector<std::string>{".hidden", u8"Grüße/", u8"Grüße/日本語.txt", u8"LPT¹0",
                                        "a..b", "com10", u8"com⁴.txt", "console.txt", "my file.txt",
                                        "nul_/", "nul_/x", "ok.txt"}));
    EXPECT_EQ(listTree(tmp.path()).size(), 14u);  // nothing beside the destination
}

TEST(ZorarchiverWindowsNames, ASecondNameOfAnotherCaseIsRefusedAndTheFirstKept)
{
    TempFolder tmp;
    const fs::path zip = tmp / "case.zip";
    std::vector<ZipEntry> entries = {file("README", "first"), file("docs/a.txt", "a")};
    // Enough entries for several threads, which must still refuse the later of the two.
    for (int i = 0; i < 40; ++i)
        entries.push_back(file("many/" + std::to_string(i), std::string(1000, 'm')));
    entries.push_back(file("ReadMe", "second"));
    entries.push_back(file("DOCS/A.TXT", "second a"));
    writeZip(zip, entries);
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        setEnvironment("ZORARCHIVER_THREADS", threads);
        const fs::path dest = tmp / (std::string("dest") + threads);
        Capture capture;
        const int result = extractTo(zip, dest);
        setEnvironment("ZORARCHIVER_THREADS", nullptr);
        if (!windowsNames()) {
            // Case-sensitive names: four files.
            EXPECT_EQ(result, 0) << capture.allErrors();
            EXPECT_EQ(readAll(dest / "ReadMe"), "second");
            EXPECT_EQ(readAll(dest / "DOCS/A.TXT"), "second a");
            EXPECT_EQ(readAll(dest / "README"), "first");
            continue;
        }
        EXPECT_NE(result, 0);
        ASSERT_EQ(capture.errors.size(), 2u) << capture.allErrors();
        EXPECT_NE(capture.errors[0].find("entry 'ReadMe' refused: its name differs only in case "
                                         "from the entry 'README'"),
                  std::string::npos)
            << capture.errors[0];
        EXPECT_NE(capture.errors[1].find("entry 'DOCS/A.TXT' refused"), std::string::npos)
            << capture.errors[1];
        EXPECT_EQ(readAll(dest / "README"), "first");
        EXPECT_EQ(readAll(dest / "docs/a.txt"), "a");
        EXPECT_EQ(capture.output.back(), "42 entries, 40006 bytes; incomplete: 2 errors\n");
    }
}

// "é" as one character and as "e" with a combining accent: Windows shows both as one name, so
// the second is refused as a name of another case is; case-sensitive systems keep both.
TEST(ZorarchiverWindowsNames, LettersComposedOtherwiseClashWhereNamesFollowWindowsRules)
{
    const std::string composed = u8"d/été.txt";
    const std::string decomposed = "d/e\xcc\x81te\xcc\x81.txt";
    zorarchiver::CaseClashes clashes(true);
    EXPECT_EQ(clashes.refusalOf(composed, false), "");
    EXPECT_EQ(clashes.refusalOf(decomposed, false),
              windowsNames() ? u8"its name differs only in how its letters are composed from the "
                               u8"entry 'd/été.txt', and Windows would show both as one name"
                             : "");
    if (windowsNames()) {  // another case and composition at once: a case clash first
        EXPECT_NE(clashes.refusalOf("D/E\xcc\x81TE\xcc\x81.TXT", false).find("only in case"),
                  std::string::npos);
    }
    if (!windowsNames())
        return;
    TempFolder tmp;
    writeZip(tmp / "twins.zip", {file(composed, "composed"), file(decomposed, "decomposed")});
    Capture capture;
    EXPECT_NE(extractTo(tmp / "twins.zip", tmp / "dest"), 0);
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_NE(capture.errors[0].find("' refused: its name differs only in how its letters are"),
              std::string::npos)
        << capture.errors[0];
    EXPECT_EQ(listTree(tmp / "dest"), (std::vector<std::string>{"d/", composed}));
    EXPECT_EQ(readAll(tmp / "dest" / fs::u8path(composed)), "composed");
}

// A second name that the file system gives one file or folder (its 8.3 short name) reaches what
// an earlier entry wrote: one of the two entries is refused, and nothing of the other is lost or
// merged. Which one depends on which is written first, and so on the threads.
TEST(ZorarchiverWindowsNames, AnotherNameOfAWrittenFileOrFolderIsRefused)
{
    if (!windowsNames())
        GTEST_SKIP() << "names follow POSIX rules here";
    TempFolder tmp;
    // The short names that this file system gives these names in a fresh folder.
    fs::create_directories(tmp / "probe" / "Program Files");
    writeZip(tmp / "probe" / "longfilename.txt", {file("x", "x")});
    const std::string shortFile = shortNameOf(tmp / "probe" / "longfilename.txt");
    const std::string shortFolder = shortNameOf(tmp / "probe" / "Program Files");
    if (shortFile.empty() || shortFolder.empty())
        GTEST_SKIP() << "this file system makes no short names";
    const fs::path zip = tmp / "aliases.zip";
    writeZip(zip,
             {file("longfilename.txt", "long"), file("Program Files/a.txt", "a"),
              file(shortFile, "short"), file(shortFolder + "/b.txt", "b"), file("ok.txt", "ok")});
    const auto refusedAs = [](const std::vector<std::string>& errors, const std::string& name,
                              const std::string& other) {
        const std::string wanted = "' refused: '" + name + "' is another name of '" + other +
                                   "', where an earlier entry went, and Windows would write "
                                   "both to one file\n";
        for (const std::string& error : errors)
            if (error.find(wanted) != std::string::npos)
                return true;
        return false;
    };
    for (const char* threads : {"4", "1"}) {  // the last one's tree is extracted into again
        SCOPED_TRACE(std::string(threads) + " threads");
        setEnvironment("ZORARCHIVER_THREADS", threads);
        const fs::path dest = tmp / "dest";
        fs::remove_all(dest);
        Capture capture;
        const int result = extractTo(zip, dest);
        setEnvironment("ZORARCHIVER_THREADS", nullptr);
        const std::vector<std::string> tree = listTree(dest);
        const auto has = [&tree](const std::string& name) {
            return std::find(tree.begin(), tree.end(), name) != tree.end();
        };
        // Threads may write the short name first, as a name of its own: then the long name gets
        // another short one, and both entries are whole.
        std::size_t refusals = 0;
        std::size_t expectedTree = 4;  // Program Files/ and a file in it, longfilename.txt, ok.txt
        if (has(shortFile)) {
            ++expectedTree;
            EXPECT_EQ(readAll(dest / shortFile), "short");
            EXPECT_EQ(readAll(dest / "longfilename.txt"), "long");
        } else {
            ++refusals;
            const bool shortRefused = refusedAs(capture.errors, shortFile, "longfilename.txt");
            EXPECT_TRUE(shortRefused || refusedAs(capture.errors, "longfilename.txt", shortFile))
                << capture.allErrors();
            EXPECT_EQ(readAll(dest / "longfilename.txt"), shortRefused ? "long" : "short");
        }
        if (has(shortFolder + "/")) {
            expectedTree += 2;
            EXPECT_EQ(readAll(dest / shortFolder / "b.txt"), "b");
            EXPECT_EQ(readAll(dest / "Program Files/a.txt"), "a");
        } else {
            ++refusals;
            const bool shortRefused = refusedAs(capture.errors, shortFolder, "Program Files");
            EXPECT_TRUE(shortRefused || refusedAs(capture.errors, "Program Files", shortFolder))
                << capture.allErrors();
            EXPECT_EQ(has("Program Files/a.txt"), shortRefused);
            EXPECT_EQ(has("Program Files/b.txt"), !shortRefused);
        }
        EXPECT_EQ(capture.errors.size(), refusals) << capture.allErrors();
        EXPECT_EQ(result != 0, refusals != 0);
        if (std::string(threads) == "1") {
            EXPECT_EQ(refusals, 2u);  // in archive order, the later name is the other one
        }
        std::string shown;  // nothing else, nothing merged
        for (const std::string& name : tree)
            shown += name + "\n";
        EXPECT_EQ(tree.size(), expectedTree) << shown << capture.allErrors();
    }
    const fs::path dest = tmp / "dest";
    // A folder that was there before is entered under one name only, as well.
    Capture again;
    writeZip(tmp / "again.zip",
             {file(shortFolder + "/c.txt", "c"), file("Program Files/d.txt", "d")});
    EXPECT_NE(extractTo(tmp / "again.zip", dest), 0);
    ASSERT_EQ(again.errors.size(), 1u) << again.allErrors();
    EXPECT_TRUE(refusedAs(again.errors, "Program Files", shortFolder) ||
                refusedAs(again.errors, shortFolder, "Program Files"))
        << again.allErrors();
}

TEST(ZorarchiverWindowsNames, SymbolicLinksAreRefusedWhereTheyAreNotExtracted)
{
    if (extractsSymbolicLinks())
        GTEST_SKIP() << "symbolic links are extracted here";
    TempFolder tmp;
    const fs::path zip = tmp / "links.zip";
    fs::create_directories(tmp / "outside");
    writeZip(zip, {symbolicLink("l", "../outside"), file("l/evil.txt", "in a folder"),
                   file("ok.txt", "ok")});
    Capture capture;
    EXPECT_NE(extractTo(zip, tmp / "dest"), 0);
    EXPECT_EQ(capture.errors,
              (std::vector<std::string>{"zorarchiver: " + zip.string() +
                                        ": entry 'l' refused: it is a symbolic link; symbolic "
                                        "links are not extracted on Windows\n"}));
    // With no link made, l/ is an ordinary folder of the destination.
    EXPECT_EQ(listTree(tmp / "dest"), (std::vector<std::string>{"l/", "l/evil.txt", "ok.txt"}));
    EXPECT_TRUE(listTree(tmp / "outside").empty());
}

// A second extraction over the tree of the first replaces its files with the second archive's
// contents, and adds what is new, leaving no hidden name behind.
TEST(ZorarchiverWindowsNames, ASecondExtractionReplacesTheFilesOfTheFirst)
{
    TempFolder tmp;
    writeZip(tmp / "one.zip", {folder("d/"), file("d/a.txt", "one a, and longer"),
                               file("b.bin", pseudoRandom(300000, 1)), file("kept.txt", "kept")});
    writeZip(tmp / "two.zip", {folder("d/"), file("d/a.txt", "two a"),
                               file("b.bin", pseudoRandom(1000, 2)), file("d/new.txt", "new")});
    const fs::path dest = tmp / "dest";
    Capture capture;
    ASSERT_EQ(extractTo(tmp / "one.zip", dest), 0) << capture.allErrors();
    ASSERT_EQ(extractTo(tmp / "two.zip", dest), 0) << capture.allErrors();
    EXPECT_EQ(readAll(dest / "d/a.txt"), "two a");
    EXPECT_EQ(readAll(dest / "b.bin"), pseudoRandom(1000, 2));
    EXPECT_EQ(readAll(dest / "kept.txt"), "kept");
    EXPECT_EQ(listTree(dest),
              (std::vector<std::string>{"b.bin", "d/", "d/a.txt", "d/new.txt", "kept.txt"}));
}

// UTF-8 names in the zip become those very names on disk, whatever the process's code page.
TEST(ZorarchiverWindowsNames, NamesOutsideAnyCodePageArriveWhole)
{
    TempFolder tmp;
    const std::string folderName = u8"Grüße";
    const std::string fileName = u8"日本語.txt";
    writeZip(tmp / "names.zip",
             {file(folderName + "/" + fileName, u8"中身"), file(u8"Ελληνικά ☃.txt", "snow")});
    Capture capture;
    ASSERT_EQ(extractTo(tmp / "names.zip", tmp / "dest"), 0) << capture.allErrors();
    EXPECT_EQ(readAll(tmp / "dest" / fs::u8path(folderName) / fs::u8path(fileName)), u8"中身");
    EXPECT_EQ(readAll(tmp / "dest" / fs::u8path(u8"Ελληνικά ☃.txt")), "snow");
    // The name as the system lists it (wide on Windows), not merely one that opens.
    std::vector<std::string> names;
    for (const fs::directory_entry& e :
         fs::directory_iterator(tmp / "dest" / fs::u8path(folderName)))
        names.push_back(e.path().filename().u8string());
    EXPECT_EQ(names, std::vector<std::string>{fileName});
    EXPECT_EQ(capture.output.front(), u8"  inflating: Grüße/日本語.txt\n");
}

// The archive and the destination are named as the caller's code page has them, however the
// system spells them (UTF-16 on Windows).
TEST(ZorarchiverWindowsNames, NarrowPathsAreTheCallersCodePage)
{
    TempFolder tmp;
    const fs::path zip = tmp / u8"café.zip";
    const fs::path dest = tmp / u8"Grüße/ziel";
    std::string narrowZip, narrowDest;
    if (!narrowName(zip, narrowZip) || !narrowName(dest, narrowDest))
        GTEST_SKIP() << "the code page here has no 'é' or 'ü'";
    writeZip(zip, {file("f.txt", "f")});
    Capture capture;
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    ASSERT_EQ(reader->extractTo(narrowZip.c_str(), narrowDest.c_str()), 0) << capture.allErrors();
    EXPECT_EQ(readAll(dest / "f.txt"), "f");
    std::vector<ZorArchEntry> entries;
    EXPECT_TRUE(listZipEntries(narrowZip.c_str(), entries)) << capture.allErrors();
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(listTree(tmp.path()), (std::vector<std::string>{u8"Grüße/", u8"Grüße/ziel/",
                                                              u8"Grüße/ziel/f.txt", u8"café.zip"}));
}

// The long-path forms name the archive and the destination wherever a plain path works: an
// existing destination, and a missing one made with its missing parents.
void extractThroughLongPaths(bool unc)
{
    TempFolder tmp;
    const fs::path zip = tmp / "pack.zip";
    writeZip(zip, {file("sub/f.txt", "f")});
    fs::create_directories(tmp / "existing");
    std::string why;
    const std::string longZip = longPathForm(zip, unc, why);
    if (longZip.empty())
        GTEST_SKIP() << why;
    for (const char* dest : {"existing", "missing/and/deeper"}) {
        SCOPED_TRACE(dest);
        const std::string longDest = longPathForm(tmp / dest, unc, why);
        ASSERT_FALSE(longDest.empty()) << why;
        Capture capture;
        std::unique_ptr<ZorArchReader> reader(getZipReader());
        ASSERT_EQ(reader->extractTo(longZip.c_str(), longDest.c_str()), 0) << capture.allErrors();
        EXPECT_EQ(readAll(tmp / dest / "sub/f.txt"), "f");
        EXPECT_EQ(listTree(tmp / dest), (std::vector<std::string>{"sub/", "sub/f.txt"}));
        std::vector<ZorArchEntry> entries;
        EXPECT_TRUE(listZipEntries(longZip.c_str(), entries)) << capture.allErrors();
        EXPECT_EQ(entries.size(), 1u);
    }
}

TEST(ZorarchiverWindowsNames, LongLocalPathsWorkWherePlainOnesDo)
{
    extractThroughLongPaths(false);
}

TEST(ZorarchiverWindowsNames, LongUncPathsWorkWherePlainOnesDo) { extractThroughLongPaths(true); }

// No extraction and no listing keeps the archive open: it can be removed right after each.
TEST(ZorarchiverWindowsNames, TheArchiveCanBeRemovedAfterEveryExtraction)
{
    TempFolder tmp;
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"extracted", [](const fs::path& zip) { writeZip(zip, {file("f.txt", "f")}); }},
        {"refused entry", [](const fs::path& zip) { writeZip(zip, {file("../x", "x")}); }},
        {"damaged",
         [](const fs::path& zip) {
             writeZip(zip, {file("big.bin", pseudoRandom(200000, 4))});
             const std::string bytes = readAll(zip);
             writeAll(zip, bytes.substr(0, bytes.size() / 2));
         }},
        {"no zip", [](const fs::path& zip) { writeAll(zip, std::string(5000, 'g')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path zip = tmp / "pack.zip";
        c.make(zip);
        Capture capture;
        extractTo(zip, tmp / "dest");
        std::error_code error;
        EXPECT_TRUE(fs::remove(zip, error)) << error.message();
        c.make(zip);
        std::unique_ptr<ZorArchReader> reader(getZipReader());
        reader->extract(zip.string().c_str());
        EXPECT_TRUE(fs::remove(zip, error)) << error.message();
        c.make(zip);
        std::vector<ZorArchEntry> entries;
        listZipEntries(zip.string().c_str(), entries);
        EXPECT_TRUE(fs::remove(zip, error)) << error.message();
    }
}

}  // namespace
