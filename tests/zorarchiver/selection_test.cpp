// Choosing what an extraction takes (patterns, excludes, stripped components, existing files
// kept), testing an archive without writing, and one entry written out: through the exported
// interface, as the tool uses it.
#include "raw_zip.h"
#include "test_platform.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace zortest;

namespace {

// Zero means the run had no failure. Existing files left in place by keepOldFiles still give zero,
// though they are reported through the error handler.
int extractWith(const fs::path& zip, const fs::path& destination, const ZorArchOptions& options)
{
    return zorarchiverExtract(zip.string().c_str(), destination.string().c_str(), options);
}

// Fields not set here keep their defaults, so the tests can go on to use the result for listing
// and extracting alike. Empty patterns choose the whole archive, and excludes then take entries
// away from that choice.
ZorArchOptions choosing(std::vector<std::string> patterns, std::vector<std::string> excludes = {})
{
    ZorArchOptions options;
    options.patterns = std::move(patterns);
    options.excludes = std::move(excludes);
    return options;
}

// The search runs over all errors joined together, so it can't tell which error held the text or
// whether others came too. Tests that care about this also check capture.errors.size().
bool mentions(const Capture& capture, const std::string& text)
{
    return capture.allErrors().find(text) != std::string::npos;
}

// The files under folder (not the folders), relative and sorted.
std::vector<std::string> filesUnder(const fs::path& folder)
{
    // listTree ends a folder's name with '/', which is what tells the two apart below. Dropping
    // the folders leaves the order of the rest as it was.
    std::vector<std::string> files;
    for (const std::string& name : listTree(folder))
        if (name.back() != '/')
            files.push_back(name);
    return files;
}

// No entry stands for src/ or src/lib/: those folders exist only as parts of file names, so a
// pattern or exclude that names one has to match against a file's path. README sits at the root,
// and notes.txt is stored with a leading "./".
std::vector<ZipEntry> projectTree()
{
    return {folder("docs/"),         file("docs/a.txt", "a"),
            folder("docs/sub/"),     file("docs/sub/b.md", "b"),
            file("src/main.c", "m"), file("src/lib/x.c", "x"),
            file("README", "r"),     file("./notes.txt", "n")};
}

// Each pattern must match at least one entry, since the test expects the listing to succeed and an
// unmatched pattern makes it fail.
struct PatternCase {
    std::vector<std::string> patterns;
    std::vector<std::string> excludes;
    std::vector<std::string> listed;  // the entries chosen, in archive order
};

class PatternsChoose : public testing::TestWithParam<PatternCase> {};

// The listing and the extraction choose the same entries.
TEST_P(PatternsChoose, TheEntriesTheyMatch)
{
    const PatternCase& c = GetParam();
    TempFolder tmp;
    writeZip(tmp / "p.zip", projectTree());
    Capture capture;
    // One options object serves both the listing and the extraction, so a difference between them
    // can't come from the input.
    const ZorArchOptions options = choosing(c.patterns, c.excludes);
    std::vector<ZorArchEntry> entries;
    EXPECT_TRUE(listZipEntries((tmp / "p.zip").string().c_str(), options, entries))
        << capture.allErrors();
    std::vector<std::string> names;
    for (const ZorArchEntry& entry : entries)
        names.push_back(entry.name);
    // Names are compared as stored, with folder entries and the leading "./" included, and in
    // archive order.
    EXPECT_EQ(names, c.listed);

    EXPECT_EQ(extractWith(tmp / "p.zip", tmp / "out", options), 0) << capture.allErrors();
    // The expected files are derived from the expected listing: folder entries go, because
    // filesUnder leaves them out, and "./notes.txt" becomes "notes.txt", the name it has on disk.
    std::vector<std::string> expectedFiles;
    for (const std::string& name : c.listed)
        if (name.back() != '/')
            expectedFiles.push_back(name.compare(0, 2, "./") == 0 ? name.substr(2) : name);
    // Archive order differs from the sorted order of filesUnder: src/main.c is stored before
    // src/lib/x.c but sorts after it.
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(filesUnder(tmp / "out"), expectedFiles);
}

// A match on a leading folder is enough to take a file. "src/[l]*" can't reach src/lib/x.c by
// itself, as '*' stops at '/', but it matches src/lib and so takes what is beneath. Excludes work
// the same way: "lib" removes src/lib/x.c and "sub" removes docs/sub/ with b.md, while "*.md"
// removes b.md and leaves the folder entry docs/sub/ chosen.
INSTANTIATE_TEST_SUITE_P(
    Zorarchiver, PatternsChoose,
    testing::Values(
        // A folder's name takes what is beneath it, with or without its slash.
        PatternCase{{"docs"}, {}, {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.md"}},
        PatternCase{{"docs/sub/"}, {}, {"docs/sub/", "docs/sub/b.md"}},
        // '*' stays within a component; "**" crosses folders.
        PatternCase{{"src/*.c"}, {}, {"src/main.c"}},
        PatternCase{{"src/**.c"}, {}, {"src/main.c", "src/lib/x.c"}},
        PatternCase{{"*/a.txt", "?EADME"}, {}, {"docs/a.txt", "README"}},
        PatternCase{{"src/[l]*"}, {}, {"src/lib/x.c"}},
        PatternCase{{"src/[!l]*"}, {}, {"src/main.c"}},
        // A stored "./" does not count.
        PatternCase{{"notes.txt"}, {}, {"./notes.txt"}},
        // An exclude matches the name's last components too, and folders.
        PatternCase{{},
                    {"*.md", "lib"},
                    {"docs/", "docs/a.txt", "docs/sub/", "src/main.c", "README", "./notes.txt"}},
        PatternCase{{"docs"}, {"sub"}, {"docs/", "docs/a.txt"}}));

TEST(ZorarchiverSelection, APatternThatMatchesNothingIsAnErrorNamingIt)
{
    TempFolder tmp;
    writeZip(tmp / "p.zip", projectTree());
    // '*' does not cross '/': "*.c" matches no name, though src/main.c ends in .c.
    const ZorArchOptions options = choosing({"docs/a.txt", "*.c"});
    {
        // The block ends this Capture before the next one is made, so the errors checked after it
        // come from the listing alone.
        Capture capture;
        // An unmatched pattern makes the result nonzero without stopping the run: docs/a.txt is
        // still written, as checked below.
        EXPECT_NE(extractWith(tmp / "p.zip", tmp / "out", options), 0);
        EXPECT_TRUE(mentions(capture, "the pattern '*.c' matched no entry")) << capture.allErrors();
        EXPECT_FALSE(mentions(capture, "docs/a.txt"));
        EXPECT_EQ(filesUnder(tmp / "out"), std::vector<std::string>{"docs/a.txt"});
        ASSERT_FALSE(capture.output.empty());
        // docs/a.txt holds the single byte "a", hence the singular forms. The unmatched pattern
        // counts as the one error.
        EXPECT_EQ(capture.output.back(), "1 entry, 1 byte; incomplete: 1 error\n");
    }
    Capture capture;
    std::vector<ZorArchEntry> entries;
    // A false result doesn't mean an empty list: entries still receives what the other pattern
    // matched.
    EXPECT_FALSE(listZipEntries((tmp / "p.zip").string().c_str(), options, entries));
    EXPECT_TRUE(mentions(capture, "the pattern '*.c' matched no entry")) << capture.allErrors();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "docs/a.txt");
}

// An empty refused list also means that the extraction must return zero.
struct StripCase {
    unsigned strip;
    std::vector<ZipEntry> entries;
    std::vector<std::string> files;    // what is written
    std::vector<std::string> refused;  // what the errors say, one text each
};

class StrippedNames : public testing::TestWithParam<StripCase> {};

// Every rule judges the stripped name; an entry stripped to nothing is skipped unsaid.
TEST_P(StrippedNames, AreJudgedAndWritten)
{
    const StripCase& c = GetParam();
    TempFolder tmp;
    writeZip(tmp / "s.zip", c.entries);
    ZorArchOptions options;
    options.stripComponents = c.strip;
    Capture capture;
    const int result = extractWith(tmp / "s.zip", tmp / "out", options);
    // Any refusal makes the result nonzero, even when other entries were written, as with "top/ok"
    // below.
    EXPECT_EQ(result != 0, !c.refused.empty()) << capture.allErrors();
    // The exact count shows that entries stripped to nothing raise no error of their own.
    EXPECT_EQ(capture.errors.size(), c.refused.size()) << capture.allErrors();
    for (const std::string& text : c.refused)
        EXPECT_TRUE(mentions(capture, text)) << text << "\n" << capture.allErrors();
    // Files in a case must be listed in sorted order, because that is how filesUnder returns them.
    EXPECT_EQ(filesUnder(tmp / "out"), c.files);
}

// With one component stripped, "top/" and "lone" have nothing left and are skipped, while
// "top/sub/b.txt" becomes "sub/b.txt". With two, "x/../y" loses its ".." and is accepted as "y".
// In the refusals, "top//etc/passwd" becomes "/etc/passwd", "top/C:/x" becomes "C:/x" and
// "top/../up" becomes "../up"; the errors still quote the stored names, so that the user can find
// them in the archive.
INSTANTIATE_TEST_SUITE_P(
    Zorarchiver, StrippedNames,
    testing::Values(
        StripCase{
            1,
            {folder("top/"), file("top/a.txt", "a"), file("top/sub/b.txt", "b"), file("lone", "l")},
            {"a.txt", "sub/b.txt"},
            {}},
        StripCase{2, {file("top/sub/b.txt", "b"), file("x/../y", "y")}, {"b.txt", "y"}, {}},
        // Free of ".." once stripped, yet absolute or a drive: refused under that name.
        StripCase{1,
                  {file("top//etc/passwd", "p"), file("top/C:/x", "c"), file("top/../up", "u"),
                   file("top/ok", "o")},
                  {"ok"},
                  {"entry 'top//etc/passwd' refused: it is an absolute path",
                   "entry 'top/C:/x' refused: it names a drive",
                   "entry 'top/../up' refused: it leaves the destination"}},
        StripCase{0, {file("top/ok", "o")}, {"top/ok"}, {}}));

TEST(ZorarchiverSelection, ALinkTargetIsJudgedAsWrittenFromTheStrippedName)
{
    if (!extractsSymbolicLinks())
        GTEST_SKIP() << "symbolic links are not extracted here";
    TempFolder tmp;
    // From top/, "../a.txt" stays inside; from the stripped place it would leave.
    writeZip(tmp / "l.zip", {file("top/a.txt", "a"), symbolicLink("top/sub/in", "../a.txt"),
                             symbolicLink("top/out", "../a.txt")});
    ZorArchOptions options;
    // "top/sub/in" becomes "sub/in", from where "../a.txt" leads to a.txt in the destination.
    // "top/out" becomes "out", from where the same target leads above the destination.
    options.stripComponents = 1;
    Capture capture;
    EXPECT_NE(extractWith(tmp / "l.zip", tmp / "out", options), 0);
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_TRUE(mentions(capture, "entry 'top/out' refused: its link target '../a.txt' leaves"))
        << capture.allErrors();
    // The target is written as stored: stripping changes where the link stands, not its text.
    EXPECT_EQ(fs::read_symlink(tmp / "out" / "sub" / "in"), fs::path("../a.txt"));
    // symlink_status looks at the link itself. A plain exists() would follow it to a missing file
    // and report false even if the refused link had been made.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "out" / "out")));
}

TEST(ZorarchiverSelection, KeptFilesAreLeftAndReportedAndLeaveTheResultZero)
{
    TempFolder tmp;
    writeZip(tmp / "k.zip", {file("a.txt", "new"), file("d/b.txt", "b"), file("d/c.txt", "new")});
    fs::create_directories(tmp / "out" / "d");
    writeAll(tmp / "out" / "a.txt", "old");
    writeAll(tmp / "out" / "d" / "c.txt", "old");
    ZorArchOptions options;
    options.keepOldFiles = true;
    Capture capture;
    // Kept files are reported through the same handler as errors, so here a zero result goes with
    // two entries in capture.errors.
    EXPECT_EQ(extractWith(tmp / "k.zip", tmp / "out", options), 0);
    EXPECT_EQ(readAll(tmp / "out" / "a.txt"), "old");
    EXPECT_EQ(readAll(tmp / "out" / "d" / "c.txt"), "old");
    EXPECT_EQ(readAll(tmp / "out" / "d" / "b.txt"), "b");
    ASSERT_EQ(capture.errors.size(), 2u) << capture.allErrors();
    EXPECT_TRUE(mentions(capture, "entry 'a.txt' kept: 'a.txt' exists in the destination"));
    EXPECT_TRUE(mentions(capture, "entry 'd/c.txt' kept: 'd/c.txt' exists in the destination"));
    ASSERT_FALSE(capture.output.empty());
    // Kept files are left out of the entry and byte counts: only d/b.txt, with its one byte, was
    // written.
    EXPECT_EQ(capture.output.back(), "1 entry, 1 byte; 2 existing files kept\n");
}

// Flips a byte of the stored data that follows marker, so that its CRC fails.
void damageStoredData(const fs::path& zip, const std::string& marker)
{
    // This needs an archive written with compression=store, or the marker wouldn't appear as plain
    // bytes. The first occurrence is taken, so no earlier name or content may contain the marker,
    // and at least one byte must follow it.
    std::string bytes = readAll(zip);
    const std::size_t at = bytes.find(marker);
    // ASSERT returns from this helper alone: the calling test is marked as failed but goes on with
    // an undamaged archive.
    ASSERT_NE(at, std::string::npos);
    // One flipped bit turns the 'd' of "MARK:data" into 'D'. The length stays the same, so sizes
    // and offsets in the archive still hold and the content alone is wrong.
    bytes[at + marker.size()] = static_cast<char>(bytes[at + marker.size()] ^ 0x20);
    writeAll(zip, bytes);
}

// The what field becomes part of the test's name, so it must be unique among the cases and consist
// of letters, digits and underscores.
struct TestCase {
    const char* what;
    std::vector<ZipEntry> entries;
    bool damage;  // flip a byte of the data of "bad"
    std::vector<std::string> errors;
    std::string summary;
};

class TestingAnArchive : public testing::TestWithParam<TestCase> {};

// A test reads every entry and says what extraction would, writing nothing anywhere.
TEST_P(TestingAnArchive, ReportsWhatExtractionWouldWriteNothing)
{
    const TestCase& c = GetParam();
    TempFolder tmp;
    writeZip(tmp / "t.zip", c.entries, "zip:compression=store");
    if (c.damage)
        damageStoredData(tmp / "t.zip", "MARK:");
    ZorArchOptions options;
    options.mode = ZorArchOptions::Mode::Test;
    Capture capture;
    // Test mode needs no destination, so null is passed.
    const int result = zorarchiverExtract((tmp / "t.zip").string().c_str(), nullptr, options);
    EXPECT_EQ(result != 0, !c.errors.empty()) << capture.allErrors();
    EXPECT_EQ(capture.errors.size(), c.errors.size()) << capture.allErrors();
    for (const std::string& text : c.errors)
        EXPECT_TRUE(mentions(capture, text)) << text << "\n" << capture.allErrors();
    ASSERT_FALSE(capture.output.empty());
    EXPECT_EQ(capture.output.back(), c.summary);
    // The archive must be the only thing in the folder afterwards.
    EXPECT_EQ(listTree(tmp.path()), std::vector<std::string>{"t.zip"});
}

// Folders count as entries: "good" has three, with 5 bytes of "hello" and 9 of "MARK:data" making
// 14. In "damaged" the entry after the bad one is still read, so a and c give 2 entries and 5 + 1
// = 6 bytes. Damaged and refused entries are left out of both counts.
INSTANTIATE_TEST_SUITE_P(
    Zorarchiver, TestingAnArchive,
    testing::Values(TestCase{"good",
                             {folder("d/"), file("d/a.txt", "hello"), file("b", "MARK:data")},
                             false,
                             {},
                             "3 entries, 14 bytes tested\n"},
                    TestCase{"damaged",
                             {file("a", "hello"), file("bad", "MARK:data"), file("c", "c")},
                             true,
                             {"entry 'bad' is damaged or truncated"},
                             "2 entries, 6 bytes tested; 1 error: extraction would fail\n"},
                    TestCase{"refused",
                             {file("a", "hello"), file("../evil", "x")},
                             false,
                             {"entry '../evil' refused: it leaves the destination"},
                             "1 entry, 5 bytes tested; 1 error: extraction would fail\n"}),
    [](const testing::TestParamInfo<TestCase>& info) { return std::string(info.param.what); });

// As in TestCase, what names the test. On failure bytes is empty too, so these cases also show
// that nothing was written out.
struct StreamCase {
    const char* what;
    std::string name;
    std::string bytes;  // written out
    std::string error;  // empty: success
};

class OneEntryWrittenOut : public testing::TestWithParam<StreamCase> {};

TEST_P(OneEntryWrittenOut, OnlyForAFileEntry)
{
    const StreamCase& c = GetParam();
    TempFolder tmp;
    writeZip(tmp / "o.zip",
             {folder("docs/"), file("docs/a.txt", "hello"), symbolicLink("l", "docs/a.txt"),
              file("../evil", "x"), file("dup", "first"), file("dup", "second")});
    std::string written;
    ZorArchOptions options;
    options.mode = ZorArchOptions::Mode::ToStream;
    options.entryName = c.name;
    // Data may come in several pieces, so the callback appends. It holds a reference to written,
    // which must therefore outlive the extraction.
    options.write = [&written](const void* data, std::size_t size) {
        written.append(static_cast<const char*>(data), size);
        return true;
    };
    Capture capture;
    const int result = zorarchiverExtract((tmp / "o.zip").string().c_str(), nullptr, options);
    EXPECT_EQ(written, c.bytes);
    // No progress lines or summary are given in this mode, unlike in the others.
    EXPECT_TRUE(capture.output.empty());
    EXPECT_EQ(listTree(tmp.path()), std::vector<std::string>{"o.zip"});
    if (c.error.empty()) {
        EXPECT_EQ(result, 0) << capture.allErrors();
        EXPECT_TRUE(capture.errors.empty()) << capture.allErrors();
        return;
    }
    EXPECT_NE(result, 0);
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_TRUE(mentions(capture, c.error)) << capture.allErrors();
}

// A leading "./" in the requested name is ignored, and of two entries named "dup" the later one is
// taken. "docs" finds the entry "docs/", which gives a more exact error than a missing name would.
INSTANTIATE_TEST_SUITE_P(
    Zorarchiver, OneEntryWrittenOut,
    testing::Values(StreamCase{"file", "docs/a.txt", "hello", ""},
                    StreamCase{"dotted", "./docs/a.txt", "hello", ""},
                    StreamCase{"last_of_a_name", "dup", "second", ""},
                    StreamCase{"folder", "docs", "", "entry 'docs/' is a folder, not a file"},
                    StreamCase{"link", "l", "", "entry 'l' is a symbolic link, not a file"},
                    StreamCase{"refused", "../evil", "", "entry '../evil' refused"},
                    StreamCase{"missing", "nope", "", "it has no entry named 'nope'"}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.what); });

// Without entryName, ToStream gives every file entry that the patterns choose, in archive order:
// duplicates both, folders and links passed over, a refused one said while the rest still come.
TEST(ZorarchiverSelection, WithoutANameEveryChosenFileEntryIsWrittenOutInOrder)
{
    TempFolder tmp;
    writeZip(tmp / "o.zip",
             {folder("docs/"), file("docs/a.txt", "hello"), symbolicLink("l", "docs/a.txt"),
              file("../evil", "x"), file("dup", "first"), file("dup", "second")});
    ZorArchOptions options;
    options.mode = ZorArchOptions::Mode::ToStream;
    // The patterns stand in another order than the entries, to show that archive order decides:
    // "docs" takes docs/a.txt, whose "hello" comes before both contents of "dup".
    options.patterns = {"dup", "l", "docs", "../evil"};
    std::string written;
    options.write = [&written](const void* data, std::size_t size) {
        written.append(static_cast<const char*>(data), size);
        return true;
    };
    Capture capture;
    EXPECT_NE(zorarchiverExtract((tmp / "o.zip").string().c_str(), nullptr, options), 0);
    EXPECT_EQ(written, "hellofirstsecond");
    // The folder and the link were chosen too, but add no error here. Asking for either by
    // entryName is an error, as OneEntryWrittenOut shows.
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_TRUE(mentions(capture, "entry '../evil' refused")) << capture.allErrors();
    EXPECT_EQ(listTree(tmp.path()), std::vector<std::string>{"o.zip"});

    // '*' doesn't cross '/', yet it matches the folder docs and so takes docs/a.txt. With the
    // refused entry excluded, the result becomes zero.
    options.patterns = {"*"};
    options.excludes = {"dup", "../evil"};
    // The callback appends, so the first run's bytes must go before the options are used again.
    written.clear();
    EXPECT_EQ(zorarchiverExtract((tmp / "o.zip").string().c_str(), nullptr, options), 0);
    EXPECT_EQ(written, "hello");
}

TEST(ZorarchiverSelection, AnEntryWrittenOutIsCheckedToItsEnd)
{
    TempFolder tmp;
    writeZip(tmp / "d.zip", {file("bad", "MARK:data")}, "zip:compression=store");
    damageStoredData(tmp / "d.zip", "MARK:");
    ZorArchOptions options;
    options.mode = ZorArchOptions::Mode::ToStream;
    options.entryName = "bad";
    options.write = [](const void*, std::size_t) { return true; };
    Capture capture;
    // A CRC covers the whole content and can be judged only after the last byte. The result
    // therefore decides whether the output is good; what the callback received isn't checked here.
    EXPECT_NE(zorarchiverExtract((tmp / "d.zip").string().c_str(), nullptr, options), 0);
    EXPECT_TRUE(mentions(capture, "entry 'bad' is damaged or truncated")) << capture.allErrors();
}

TEST(ZorarchiverSelection, ListingsGiveMethodStoredSizeAndCrc)
{
    TempFolder tmp;
    // A long run of one letter deflates to a tiny fraction of its size, which leaves the limit of
    // 100 bytes below plenty of room.
    const std::string text(4000, 'z');
    writeZip(tmp / "stored.zip", {file("t", text)}, "zip:compression=store");
    writeZip(tmp / "deflated.zip", {file("t", text)}, "zip:compression=deflate");
    std::vector<ZorArchEntry> stored;
    std::vector<ZorArchEntry> deflated;
    ASSERT_TRUE(listZipEntries((tmp / "stored.zip").string().c_str(), stored));
    ASSERT_TRUE(listZipEntries((tmp / "deflated.zip").string().c_str(), deflated));
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(deflated.size(), 1u);
    // ZIP numbers its methods: 0 is stored and 8 is deflate. Stored data takes exactly as much
    // room as the content.
    EXPECT_EQ(stored[0].method, 0u);
    EXPECT_EQ(stored[0].storedSize, text.size());
    EXPECT_EQ(deflated[0].method, 8u);
    EXPECT_LT(deflated[0].storedSize, 100u);
    // The CRC is that of the uncompressed content, so both archives must give the same value
    // whatever the method.
    EXPECT_EQ(stored[0].crc, crc32Of(text, 0, text.size()));
    EXPECT_EQ(deflated[0].crc, stored[0].crc);
}

}  // namespace
