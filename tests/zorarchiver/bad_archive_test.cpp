// Archives that cannot be extracted: each fails with one message naming the archive and the
// reason, and no failed entry replaces what stood at its place.
#include "test_platform.h"
#include "zip_fixture.h"

#include <zorarchiver/formats/zip/zip_reader.h>

#include <gtest/gtest.h>

#include <memory>

using namespace zortest;

namespace {

// Runs one extraction and hands back the reader's result, where 0 means that all went well. The
// unique_ptr takes over the raw pointer, so the reader is deleted on return. The temporary strings
// live until the call ends, which keeps both c_str() pointers valid throughout it.
int extractTo(const fs::path& zip, const fs::path& dest)
{
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    return reader->extractTo(zip.string().c_str(), dest.string().c_str());
}

// One unreadable input. make gets a path inside the test's own temporary folder and puts the
// archive there, or leaves it absent. reason is searched for as a part of the message, so it need
// not match the whole text.
struct BadCase {
    const char* label;
    std::function<void(const fs::path& archive)> make;
    std::string reason;
};

// gtest prints a failing parameter through this operator; without it the report would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const BadCase& c) { return os << c.label; }

class ZorarchiverBadArchive : public ::testing::TestWithParam<BadCase> {};

// Looks for the marker anywhere in a listed path, so a temporary file inside a subfolder is found
// as well as one at the top.
std::vector<std::string> leftovers(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : listTree(folder))
        if (name.find(".zorarchiver-") != std::string::npos)
            found.push_back(name);
    return found;
}

}  // namespace

TEST_P(ZorarchiverBadArchive, FailsWithAMessageAndMakesNoDestination)
{
    TempFolder tmp;
    const fs::path archive = tmp / "bad.zor";
    GetParam().make(archive);
    Capture capture;
    EXPECT_NE(extractTo(archive, tmp / "dest"), 0);
    // ASSERT rather than EXPECT, since the lines below index errors[0] and call back() on it,
    // which is undefined when no message came.
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    // rfind with position 0 can match only at the very start, so this is a prefix test: 0 when the
    // message begins so, npos otherwise.
    EXPECT_EQ(capture.errors[0].rfind("zorarchiver: " + archive.string() + ": ", 0), 0u)
        << capture.errors[0];
    EXPECT_NE(capture.errors[0].find(GetParam().reason), std::string::npos) << capture.errors[0];
    EXPECT_EQ(capture.errors[0].back(), '\n');
    // The archive has to be found unusable before the destination is created, or an empty folder
    // would remain here.
    EXPECT_FALSE(fs::exists(tmp / "dest"));
    EXPECT_TRUE(capture.output.empty());
}

// The label becomes the end of the test's name, so it must be unique and hold only letters, digits
// and underscores. Missing has an empty make on purpose: the path is then absent, and the expected
// reason is the system's own text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZorarchiverBadArchive,
    ::testing::Values(
        BadCase{"Garbage", [](const fs::path& a) { writeAll(a, pseudoRandom(4000, 3)); },
                "it is not a zip archive"},
        BadCase{"Text", [](const fs::path& a) { writeAll(a, "this is no zip\n"); },
                "it is not a zip archive"},
        BadCase{"Empty", [](const fs::path& a) { writeAll(a, ""); }, "it is empty"},
        BadCase{"Missing", [](const fs::path&) {}, reasonFor(SystemFailure::NoSuchFile)},
        BadCase{"Folder", [](const fs::path& a) { fs::create_directory(a); },
                "it is a folder, not an archive"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.label); });

TEST(ZorarchiverBadArchiveTest, TruncatedZipLeavesTheGoodFileIntact)
{
    TempFolder tmp;
    const fs::path zip = tmp / "cut.zip";
    // Pseudo-random data hardly shrinks, so big.bin's 3,145,728 bytes outweigh the two small
    // entries and a cut at half the archive falls inside it. Highly compressible data could move
    // the cut to another entry.
    writeZip(zip, {file("first.txt", "first"), file("big.bin", pseudoRandom(3 << 20, 11)),
                   file("last.txt", "last")});
    const std::string whole = readAll(zip);
    writeAll(zip, whole.substr(0, whole.size() / 2));  // in the middle of big.bin

    const fs::path dest = tmp / "dest";
    fs::create_directories(dest);
    // Known old content makes a replacement visible, whether by the partial data or by an empty
    // file.
    writeAll(dest / "big.bin", "GOOD OLD CONTENT");
    Capture capture;
    EXPECT_NE(extractTo(zip, dest), 0);
    // The central directory is gone: the archive is damaged, first.txt's type is unknown (it
    // could be a link), and big.bin is cut short.
    ASSERT_EQ(capture.errors.size(), 3u) << capture.allErrors();
    EXPECT_NE(capture.errors[0].find("it has no central directory"), std::string::npos)
        << capture.errors[0];
    // Three entries were written but the total is 2: last.txt begins after the cut, so nothing of
    // it is there to be counted.
    EXPECT_NE(capture.errors[0].find("0 of the 2 entries"), std::string::npos) << capture.errors[0];
    EXPECT_EQ(capture.errors[2].rfind("zorarchiver: " + zip.string() + ": entry 'big.bin'", 0), 0u)
        << capture.errors[2];
    EXPECT_NE(capture.errors[2].find("truncated"), std::string::npos) << capture.errors[2];
    EXPECT_EQ(readAll(dest / "big.bin"), "GOOD OLD CONTENT");
    EXPECT_FALSE(fs::exists(dest / "first.txt"));
    EXPECT_TRUE(leftovers(dest).empty());
    EXPECT_FALSE(fs::exists(dest / "last.txt"));
    // The summary still says that it is not all.
    ASSERT_FALSE(capture.output.empty());
    EXPECT_EQ(capture.output.back(), "0 entries, 0 bytes; incomplete: 3 errors\n");
}

// The same cut without an older big.bin in the way: partial data left under the real name or a
// hidden one would show up in the listing.
TEST(ZorarchiverBadArchiveTest, TruncatedZipLeavesNoHalfWrittenFile)
{
    TempFolder tmp;
    const fs::path zip = tmp / "cut.zip";
    writeZip(zip, {file("first.txt", "first"), file("big.bin", pseudoRandom(3 << 20, 11))});
    const std::string whole = readAll(zip);
    writeAll(zip, whole.substr(0, whole.size() / 2));
    Capture capture;
    EXPECT_NE(extractTo(zip, tmp / "dest"), 0);
    EXPECT_EQ(capture.errors.size(), 3u) << capture.allErrors();
    EXPECT_EQ(listTree(tmp / "dest"), std::vector<std::string>{});
}

TEST(ZorarchiverBadArchiveTest, DamagedDataIsRefusedAndTheRestExtracted)
{
    TempFolder tmp;
    const fs::path zip = tmp / "bent.zip";
    const std::string payload(100000, 'q');
    // Stored without compression, the payload stands in the archive byte for byte. The search
    // below can then find it, and the changed byte reaches the checksum instead of upsetting a
    // decoder.
    writeZip(zip, {file("bent.txt", payload), file("fine.txt", "fine")}, "zip:compression=store");
    std::string bytes = readAll(zip);
    // A run of 1000 is long enough to be the payload and not a stray letter in a header. Offset
    // 500 from its start is well inside the 100000 bytes, so headers and sizes stay as they were.
    const std::size_t at = bytes.find(std::string(1000, 'q'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 500] = 'X';  // the CRC no longer matches
    writeAll(zip, bytes);
    const fs::path dest = tmp / "dest";
    fs::create_directories(dest);
    writeAll(dest / "bent.txt", "GOOD");
    Capture capture;
    EXPECT_NE(extractTo(zip, dest), 0);
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_NE(capture.errors[0].find("entry 'bent.txt' is damaged"), std::string::npos)
        << capture.errors[0];
    EXPECT_EQ(readAll(dest / "bent.txt"), "GOOD");
    // fine.txt comes after the damaged entry, so its presence shows that one failed entry does not
    // end the run.
    EXPECT_EQ(readAll(dest / "fine.txt"), "fine");
    EXPECT_TRUE(leftovers(dest).empty());
}

TEST(ZorarchiverBadArchiveTest, EncryptedEntryWithoutAKey)
{
    TempFolder tmp;
    const fs::path zip = tmp / "secret.zip";
    // The entry is written encrypted, while extractTo passes on nothing but the two paths, so the
    // reader has no key to try.
    writeZip(zip, {file("secret.txt", "hidden")}, "zip:encryption=zipcrypt", "password");
    Capture capture;
    EXPECT_NE(extractTo(zip, tmp / "dest"), 0);
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_NE(capture.errors[0].find("entry 'secret.txt' is encrypted and no key was given"),
              std::string::npos)
        << capture.errors[0];
    EXPECT_FALSE(fs::exists(tmp / "dest/secret.txt"));
}

TEST(ZorarchiverBadArchiveTest, DestinationThatCannotBeMade)
{
    TempFolder tmp;
    const fs::path zip = tmp / "ok.zip";
    writeZip(zip, {file("f.txt", "f")});
    // A regular file stands where the destination needs a parent folder, so plain/dest cannot be
    // created by any account.
    writeAll(tmp / "plain", "a file, not a folder");
    Capture capture;
    EXPECT_NE(extractTo(zip, tmp / "plain/dest"), 0);
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_NE(capture.errors[0].find("cannot create the destination"), std::string::npos)
        << capture.errors[0];
    // The part of the path in the way is named, not only the system's complaint.
    EXPECT_NE(capture.errors[0].find("plain' is not a folder"), std::string::npos)
        << capture.errors[0];
    EXPECT_EQ(readAll(tmp / "plain"), "a file, not a folder");
}

TEST(ZorarchiverBadArchiveTest, DestinationWithoutPermission)
{
    // Permission bits do not bind every account, root for one; there the extraction would succeed
    // and the test would prove nothing.
    const std::string why = whyNoUnwritableFolder();
    if (!why.empty())
        GTEST_SKIP() << why;
    TempFolder tmp;
    const fs::path zip = tmp / "ok.zip";
    writeZip(zip, {file("f.txt", "f")});
    fs::create_directories(tmp / "locked");
    // Read and execute without write: the folder can be listed and entered, but nothing can be
    // created in it.
    fs::permissions(tmp / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    Capture capture;
    EXPECT_NE(extractTo(zip, tmp / "locked/dest"), 0);
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_NE(capture.errors[0].find("Permission denied"), std::string::npos) << capture.errors[0];
}

TEST(ZorarchiverBadArchiveTest, NullArgumentsFail)
{
    // One capture spans all three calls, so the count of 3 at the end means one message for each
    // on average, not merely a nonzero result.
    Capture capture;
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    EXPECT_NE(reader->extractTo(nullptr, "/tmp"), 0);
    EXPECT_NE(reader->extractTo("x.zip", nullptr), 0);
    EXPECT_NE(reader->extract(nullptr), 0);
    EXPECT_EQ(capture.errors.size(), 3u);
}

// The judge refuses a component longer than any file system takes before anything is written.
// The destination holds that rule on its own too: there a name the file system refuses fails at
// the last step, after the data was written, and neither way of writing may leave its hidden
// file behind.
TEST(ZorarchiverBadArchiveTest, OverlongNamesLeaveNothingBehind)
{
    const std::string overlong(256, 'n');  // one more than any file system takes
    const std::string reason = reasonFor(SystemFailure::NameTooLong);
    struct Method {
        const char* label;
        zorarchiver::DestinationOptions options;
    };
    // Empty options leave the choice of method to the destination; the first flag set makes it
    // write under hidden names instead.
    const Method methods[] = {{"unnamed files", {}}, {"hidden names", {true, false}}};
    for (const Method& method : methods) {
        SCOPED_TRACE(method.label);
        TempFolder tmp;
        const fs::path zip = tmp / "long.zip";
        // The long component appears once as a file name and once as a folder name. Both are
        // refused, which gives the two errors, and ok.txt shows that the rest is still extracted.
        writeZip(zip,
                 {file(overlong, "data"), file(overlong + "/f.txt", "data"), file("ok.txt", "ok")});
        Capture capture;
        std::unique_ptr<ZorArchReader> reader(zorarchiver::makeZipReader(method.options));
        EXPECT_NE(reader->extractTo(zip.string().c_str(), (tmp / "dest").string().c_str()), 0);
        ASSERT_EQ(capture.errors.size(), 2u) << capture.allErrors();
        for (const std::string& error : capture.errors)
            EXPECT_NE(error.find("' refused: its component 'nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...' "
                                 "is 256 "),
                      std::string::npos)
                << error;
        EXPECT_EQ(listTree(tmp / "dest"), (std::vector<std::string>{"ok.txt"}));

        zorarchiver::RootFailure failure;
        // Opens the destination directly, without the reader and its check of names, so the long
        // name gets as far as the file system.
        const std::unique_ptr<zorarchiver::DestinationRoot> root =
            zorarchiver::DestinationRoot::open((tmp / "direct").string(), failure, method.options);
        ASSERT_TRUE(root);
        {
            zorarchiver::NewFile placed;  // dropped unplaced at the end of this block
            // A WriteFailure tests true when something failed, so ASSERT_FALSE demands success.
            // Start and write both succeed because the final name is not used until place().
            ASSERT_FALSE(root->startFile(overlong, 0644, placed));
            ASSERT_FALSE(placed.write("data", 4, 0));
            const zorarchiver::WriteFailure late = placed.place(zorarchiver::EntryTimes());
            EXPECT_EQ(late.step, zorarchiver::WriteFailure::Step::Place);
            EXPECT_NE(late.system.text.find(reason), std::string::npos) << late.system.text;
        }
        zorarchiver::NewFile inside;
        // Here the long component is a folder that must exist before the file can be started, so
        // the failure comes at once and its step is Write, not Place.
        const zorarchiver::WriteFailure early = root->startFile(overlong + "/f.txt", 0644, inside);
        EXPECT_EQ(early.step, zorarchiver::WriteFailure::Step::Write);
        EXPECT_NE(early.system.text.find(reason), std::string::npos) << early.system.text;
        // Covers both attempts. The first file was dropped at the end of its block, so its cleanup
        // has to be complete by now.
        EXPECT_EQ(listTree(tmp / "direct"), std::vector<std::string>());
    }
}

// Write failures say what failed in the system's words: here the file size limit.
TEST(ZorarchiverBadArchiveTest, AWriteFailureCarriesTheSystemsReason)
{
    TempFolder tmp;
    const fs::path zip = tmp / "big.zip";
    writeZip(zip, {file("big.bin", std::string(300000, 'b')), file("small.txt", "small")});
    Capture capture;
    // Declared outside the block so that the result outlives the limit, which is lifted before the
    // checks run.
    int result;
    {
        // 100000 bytes lies between the two entries: big.bin with 300000 runs into it, small.txt
        // stays far below. The archive is written before the limit starts, so only the extraction
        // is bound by it.
        FileSizeLimit limit(100000);
        if (!limit.active())
            GTEST_SKIP() << "no limit can be put on the size of files here";
        result = extractTo(zip, tmp / "dest");
    }
    EXPECT_NE(result, 0);
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_NE(capture.errors[0].find("entry 'big.bin' cannot be written: File too large"),
              std::string::npos)
        << capture.errors[0];
    EXPECT_EQ(listTree(tmp / "dest"), (std::vector<std::string>{"small.txt"}));
}
