// Extraction of well-formed zips: contents, placement, and what the output handler receives.
#include "test_platform.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zortest;

namespace {

// Runs the zip reader on small archives written on the spot and checks what lands on disk and what
// is printed. Apart from the format name check, a test makes a temporary folder, writes a zip into
// it, sets up a Capture and only then extracts, because the Capture has to be in place to collect
// the messages. extractTo() is given its destination, while extract() derives one from the
// archive's name, which the parameterized cases pin down. What symbolic links and odd names should
// give depends on the platform, so those tests ask first and skip or expect another outcome.
std::unique_ptr<ZorArchReader> reader()
{
    std::unique_ptr<ZorArchReader> r(getZipReader());
    EXPECT_NE(r, nullptr);
    return r;
}

// The sources of the real zip, as a tree on disk and as zip entries in the same order.
struct Sources {
    std::vector<ZipEntry> entries;
    // Keeps the entry for the zip and makes the same item under src/, so one call feeds both sides
    // of the later comparison and they cannot drift apart.
    void add(const TempFolder& tmp, const ZipEntry& e)
    {
        entries.push_back(e);
        const fs::path path = tmp / ("src/" + e.name);
        // The type comes from the mode's type bits, not from a trailing slash in the name.
        if ((e.mode & kTypeBits) == kFolderType)
            fs::create_directories(path);
        else
            writeAll(path, e.data);
    }
};

}  // namespace

TEST(ZorarchiverExtraction, FormatNameIsZip) { EXPECT_STREQ(reader()->formatName(), "zip"); }

TEST(ZorarchiverExtraction, RealZipMatchesItsSourcesByteForByte)
{
    TempFolder tmp;
    fs::create_directories(tmp / "src");
    Sources s;
    s.add(tmp, folder("a/"));
    s.add(tmp, folder("a/b/"));
    s.add(tmp, folder("a/b/c/"));
    s.add(tmp, file("a/b/c/deep.txt", "deep down\n"));
    s.add(tmp, file("a/top.txt", "top\r\nwith CR LF and a \0 zero"));
    s.add(tmp, folder("empty/"));
    s.add(tmp, file("zero.txt", ""));
    // 5 * 1024 * 1024 + 17 is 5242897 bytes: the extra 17 make a copy done in power-of-two blocks
    // end in a partial one.
    s.add(tmp, file("large.bin", pseudoRandom(5 * 1024 * 1024 + 17, 7)));
    s.add(tmp, file("text.txt", std::string(300000, 'z')));
    s.add(tmp, folder(u8"日本語/"));
    s.add(tmp, file(u8"日本語/ファイル.txt", u8"こんにちは"));
    s.add(tmp, file(u8"café.txt", "crème"));
    writeZip(tmp / "real.zip", s.entries);

    Capture capture;
    // Neither out nor out/deeper exists yet, so extraction has to make both levels.
    ASSERT_EQ(reader()->extractTo((tmp / "real.zip").string().c_str(),
                                  (tmp / "out/deeper").string().c_str()),
              0)
        << capture.allErrors();
    EXPECT_TRUE(capture.errors.empty()) << capture.allErrors();

    const fs::path src = tmp / "src";
    const fs::path out = tmp / "out/deeper";
    // Stops here on a missing or surplus name, since the loop below reads each listed file from
    // both trees.
    ASSERT_EQ(listTree(out), listTree(src));
    for (const std::string& name : listTree(src)) {
        if (name.back() == '/')
            continue;
        // u8path is needed for the Japanese and accented names: on Windows a path made from a
        // plain std::string is read in the system's code page, not as UTF-8.
        EXPECT_EQ(readAll(out / fs::u8path(name)), readAll(src / fs::u8path(name))) << name;
    }
    // Checked against the number itself, because two trees cut short alike would still compare
    // equal.
    EXPECT_EQ(fs::file_size(out / "large.bin"), 5u * 1024 * 1024 + 17);
    EXPECT_TRUE(fs::is_empty(out / "empty"));
}

TEST(ZorarchiverExtraction, TimesAreRestored)
{
    TempFolder tmp;
    writeZip(tmp / "t.zip", {folder("d/"), file("d/f.txt", "f"), file("g.txt", "g")});
    Capture capture;
    ASSERT_EQ(reader()->extractTo((tmp / "t.zip").string().c_str(), (tmp / "out").string().c_str()),
              0)
        << capture.allErrors();
    // The folder "d" is the delicate one: creating d/f.txt changes its time, so the folder's time
    // has to be set after its contents are in.
    for (const char* name : {"d", "d/f.txt", "g.txt"})
        EXPECT_EQ(modifiedSeconds(tmp / "out" / name), 1700000000) << name;
}

TEST(ZorarchiverExtraction, ExtractingAgainReplacesFiles)
{
    TempFolder tmp;
    writeZip(tmp / "p.zip", {file("f.txt", "new"), file("ro.txt", "new", 0444)});
    fs::create_directories(tmp / "out");
    // Longer than the new contents on purpose: "new" written over it without truncating would read
    // "new old old".
    writeAll(tmp / "out/f.txt", "old old old");
    Capture capture;
    ASSERT_EQ(reader()->extractTo((tmp / "p.zip").string().c_str(), (tmp / "out").string().c_str()),
              0);
    // The first run made ro.txt with mode 0444, so this one has to replace a file that is
    // read-only.
    ASSERT_EQ(reader()->extractTo((tmp / "p.zip").string().c_str(), (tmp / "out").string().c_str()),
              0)
        << capture.allErrors();
    EXPECT_EQ(readAll(tmp / "out/f.txt"), "new");
    // Also shows that no temporary or backup name stays behind.
    EXPECT_EQ(listTree(tmp / "out"), (std::vector<std::string>{"f.txt", "ro.txt"}));
}

TEST(ZorarchiverExtraction, InsideLinksAreMade)
{
    if (!extractsSymbolicLinks())
        GTEST_SKIP() << "symbolic links are not extracted here";
    TempFolder tmp;
    // The targets are relative to the link's own folder: from bin/, "../lib/real.so" climbs to the
    // destination and goes down again, and "." is the destination itself. All stay inside, so none
    // may be refused.
    writeZip(tmp / "l.zip",
             {folder("lib/"), file("lib/real.so", "so"), symbolicLink("lib/alias.so", "real.so"),
              folder("bin/"), symbolicLink("bin/up", "../lib/real.so"), symbolicLink("here", ".")});
    Capture capture;
    ASSERT_EQ(reader()->extractTo((tmp / "l.zip").string().c_str(), (tmp / "out").string().c_str()),
              0)
        << capture.allErrors();
    // read_symlink gives the stored target text, so a target rewritten to an equivalent path would
    // fail; readAll below follows the link instead.
    EXPECT_EQ(fs::read_symlink(tmp / "out/lib/alias.so"), "real.so");
    EXPECT_EQ(fs::read_symlink(tmp / "out/bin/up"), "../lib/real.so");
    EXPECT_EQ(readAll(tmp / "out/bin/up"), "so");
    EXPECT_EQ(fs::read_symlink(tmp / "out/here"), ".");
}

struct BesideCase {
    const char* archive;
    const char* folder;
};

class ZorarchiverExtractBeside : public ::testing::TestWithParam<BesideCase> {};

TEST_P(ZorarchiverExtractBeside, PlacesTheFolderBesideTheArchive)
{
    const std::string archive = GetParam().archive;
    if (windowsNames() && archive.back() == '.')
        GTEST_SKIP() << "Windows drops a trailing dot: no archive can be named " << archive;
    TempFolder tmp;
    fs::create_directories(tmp / "in");
    const fs::path zip = tmp / (std::string("in/") + GetParam().archive);
    writeZip(zip, {folder("d/"), file("d/f.txt", "hello")});
    Capture capture;
    ASSERT_EQ(reader()->extract(zip.string().c_str()), 0) << capture.allErrors();
    const fs::path out = tmp / (std::string("in/") + GetParam().folder);
    EXPECT_EQ(readAll(out / "d/f.txt"), "hello");
    const std::string folder = std::string(GetParam().folder) + "/";
    // The archive comes first in byte order: '.' sorts before '/', so "pack.zor" precedes "pack/",
    // and "pack" is a prefix of "pack.d/".
    EXPECT_EQ(listTree(tmp / "in"), (std::vector<std::string>{GetParam().archive, folder,
                                                              folder + "d/", folder + "d/f.txt"}));
    // The five are in/, the archive, the new folder, its d/ and f.txt.
    EXPECT_EQ(listTree(tmp.path()).size(), 5u);  // and nothing beside in/
}

// The name is cut at its last dot, so "pack.tar.zip" gives "pack.tar". With no dot, or when only
// dots or nothing would be left, ".d" is added to the whole name: "..zip" would leave ".", so it
// becomes "..zip.d".
INSTANTIATE_TEST_SUITE_P(
    Names, ZorarchiverExtractBeside,
    ::testing::Values(BesideCase{"pack.zor", "pack"}, BesideCase{"pack.zip", "pack"},
                      BesideCase{"pack.tar.zip", "pack.tar"}, BesideCase{"pack", "pack.d"},
                      BesideCase{".zor", ".zor.d"}, BesideCase{".zip", ".zip.d"},
                      BesideCase{".hidden", ".hidden.d"},
                      // never the archive's own folder or its parent
                      BesideCase{"..zip", "..zip.d"}, BesideCase{"...zip", "...zip.d"},
                      BesideCase{"x.", "x"}, BesideCase{"my pack.ZOR", "my pack"}));

// Windows paths separate folders with backslashes too: the folder is made beside the archive,
// never cut at a dot in the name of a folder on its way.
TEST(ZorarchiverExtraction, BesideAnArchiveNamedWithBackslashes)
{
    if (!windowsNames())
        GTEST_SKIP() << "a backslash is part of a name here";
    TempFolder tmp;
    fs::create_directories(tmp / "my.dir");
    // The only dot after the temporary path is in the folder's name: a cut at the last dot of the
    // whole path would end in "my" instead of giving "pack.d".
    writeZip(tmp / "my.dir/pack", {file("f.txt", "in pack.d")});
    const std::string archive = tmp.path().string() + "\\my.dir\\pack";
    Capture capture;
    ASSERT_EQ(reader()->extract(archive.c_str()), 0) << capture.allErrors();
    EXPECT_EQ(readAll(tmp / "my.dir/pack.d/f.txt"), "in pack.d");
    // "x." would be cut to "x" by Windows: the folder is "x..zip.d".
    fs::rename(tmp / "my.dir/pack", tmp / "my.dir/x..zip");
    // Dropping 4 characters removes "pack" and keeps the backslash before the new name.
    ASSERT_EQ(reader()->extract((archive.substr(0, archive.size() - 4) + "x..zip").c_str()), 0)
        << capture.allErrors();
    EXPECT_EQ(
        listTree(tmp.path()),
        (std::vector<std::string>{"my.dir/", "my.dir/pack.d/", "my.dir/pack.d/f.txt",
                                  "my.dir/x..zip", "my.dir/x..zip.d/", "my.dir/x..zip.d/f.txt"}));
}

TEST(ZorarchiverExtraction, OutputHandlerGetsOneLinePerEntryAndASummary)
{
    TempFolder tmp;
    writeZip(tmp / "o.zip", {folder("d/"), file("d/f.txt", "12345"), file("g.txt", "abc"),
                             symbolicLink("d/l", "f.txt")});
    Capture capture;
    const int result =
        reader()->extractTo((tmp / "o.zip").string().c_str(), (tmp / "out").string().c_str());
    const std::vector<std::string> lines = {"   creating: d/\n", "  inflating: d/f.txt\n",
                                            "  inflating: g.txt\n"};
    if (!extractsSymbolicLinks()) {
        // The refused link is an error, and the summary says so.
        EXPECT_NE(result, 0);
        std::vector<std::string> expected = lines;
        // The refused link is not counted: d/, d/f.txt and g.txt are 3 entries, and 5 + 3 bytes
        // make 8.
        expected.push_back("3 entries, 8 bytes; incomplete: 1 error\n");
        EXPECT_EQ(capture.output, expected);
        ASSERT_EQ(capture.errors.size(), 1u);
        EXPECT_NE(capture.errors[0].find("entry 'd/l' refused: it is a symbolic link"),
                  std::string::npos)
            << capture.errors[0];
        return;
    }
    EXPECT_EQ(result, 0);
    std::vector<std::string> expected = lines;
    expected.push_back("    linking: d/l -> f.txt\n");
    // An extracted link counts as an entry but adds no bytes, so the total stays 8.
    expected.push_back("4 entries, 8 bytes\n");
    EXPECT_EQ(capture.output, expected);
    EXPECT_TRUE(capture.errors.empty());
}

TEST(ZorarchiverExtraction, AnArchiveWithoutEntriesMakesAnEmptyDestination)
{
    TempFolder tmp;
    writeZip(tmp / "none.zip", {});
    Capture capture;
    ASSERT_EQ(
        reader()->extractTo((tmp / "none.zip").string().c_str(), (tmp / "out").string().c_str()), 0)
        << capture.allErrors();
    // No entry asks for a folder here, so the destination has to be made for its own sake.
    EXPECT_TRUE(fs::is_directory(tmp / "out"));
    EXPECT_EQ(capture.output, (std::vector<std::string>{"0 entries, 0 bytes\n"}));
}

TEST(ZorarchiverExtraction, BackslashesSeparateFolders)
{
    TempFolder tmp;
    // The archive has no folder entries, so dir and sub must come from the file's name. On POSIX a
    // backslash is legal in a name, and an unsplit one would give a single file called
    // "dir\sub\f.txt".
    writeZip(tmp / "w.zip", {file("dir\\sub\\f.txt", "win")});
    Capture capture;
    ASSERT_EQ(reader()->extractTo((tmp / "w.zip").string().c_str(), (tmp / "out").string().c_str()),
              0)
        << capture.allErrors();
    EXPECT_EQ(readAll(tmp / "out/dir/sub/f.txt"), "win");
}
