// Archives whose headers lie: overlapping data is refused before anything is written, data
// beyond the declared size or inside a folder entry is reported, and the rest still extracts.
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace zortest;

namespace {

int extractTo(const fs::path& zip, const fs::path& dest)
{
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    return reader->extractTo(zip.string().c_str(), dest.string().c_str());
}

// The local and central headers of name say its data is size bytes long.
void understateSize(const fs::path& zip, const std::string& name, std::uint32_t size)
{
    patchCentral(zip, name, [size](std::string& bytes, std::size_t central) {
        put32(bytes, central + 24, size);
        const std::size_t local = get32(bytes, central + 42);
        if (get32(bytes, local + 22) != 0)  // zero when a data descriptor follows the data
            put32(bytes, local + 22, size);
    });
}

std::vector<std::string> hiddenNames(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : listTree(folder))
        if (name.find("/.") != std::string::npos || name[0] == '.')
            found.push_back(name);
    return found;
}

}  // namespace

TEST(ZorarchiverLyingArchive, DataLongerThanDeclaredIsRefusedAndNothingKept)
{
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing" : "new");
        TempFolder tmp;
        const fs::path zip = tmp / "lie.zip";
        writeZip(zip, {file("bomb.txt", std::string(600000, 'b')), file("fine.txt", "fine")});
        understateSize(zip, "bomb.txt", 1000);
        const fs::path dest = tmp / "dest";
        fs::create_directories(dest);
        if (replacing)
            writeAll(dest / "bomb.txt", "GOOD");

        Capture capture;
        EXPECT_NE(extractTo(zip, dest), 0);
        ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
        EXPECT_NE(capture.errors[0].find("entry 'bomb.txt' refused: its data is longer than the "
                                         "1000 bytes its header declares"),
                  std::string::npos)
            << capture.errors[0];
        EXPECT_EQ(readAll(dest / "fine.txt"), "fine");
        if (replacing)
            EXPECT_EQ(readAll(dest / "bomb.txt"), "GOOD");
        else
            EXPECT_FALSE(fs::exists(dest / "bomb.txt"));
        EXPECT_TRUE(hiddenNames(dest).empty());
        EXPECT_EQ(capture.output.back(), "1 entry, 4 bytes; incomplete: 1 error\n");
    }
}

TEST(ZorarchiverLyingArchive, DataInAFolderEntryIsReported)
{
    TempFolder tmp;
    const fs::path zip = tmp / "folder.zip";
    writeZip(zip, {file("d/", std::string(210, 'h')), file("d/f.txt", "in")},
             "zip:compression=store");
    patchCentralMode(zip, "d/", 040755);
    Capture capture;
    EXPECT_NE(extractTo(zip, tmp / "dest"), 0);
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_NE(capture.errors[0].find("entry 'd/' is a folder that holds 210 bytes of data"),
              std::string::npos)
        << capture.errors[0];
    EXPECT_EQ(listTree(tmp / "dest"), (std::vector<std::string>{"d/", "d/f.txt"}));
    EXPECT_EQ(readAll(tmp / "dest/d/f.txt"), "in");
}

TEST(ZorarchiverLyingArchive, OverlappingEntriesAreRefusedBeforeTheDestinationIsMade)
{
    TempFolder tmp;
    const fs::path zip = tmp / "overlap.zip";
    writeOverlappingZip(zip, tmp.path());

    Capture capture;
    EXPECT_NE(extractTo(zip, tmp / "dest"), 0);
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_EQ(capture.errors[0].rfind("zorarchiver: " + zip.string() + ": its entries overlap", 0),
              0u)
        << capture.errors[0];
    EXPECT_FALSE(fs::exists(tmp / "dest"));
    EXPECT_TRUE(capture.output.empty());
}

TEST(ZorarchiverLyingArchive, ALocalHeaderListedTwiceIsDamageAndTheRestExtracts)
{
    TempFolder tmp;
    const fs::path zip = tmp / "twice.zip";
    writeZip(zip, {file("a", "same"), file("b", "same"), file("c.txt", "c")},
             "zip:compression=store");
    std::uint32_t first = 0;
    patchCentral(zip, "a", [&first](std::string& bytes, std::size_t central) {
        first = get32(bytes, central + 42);
    });
    patchCentral(zip, "b", [first](std::string& bytes, std::size_t central) {
        put32(bytes, central + 42, first);
    });
    Capture capture;
    EXPECT_NE(extractTo(zip, tmp / "dest"), 0);
    ASSERT_FALSE(capture.errors.empty());
    EXPECT_EQ(capture.errors[0].rfind("zorarchiver: " + zip.string() + ": entry ", 0), 0u)
        << capture.allErrors();
    EXPECT_NE(capture.errors[0].find("local header"), std::string::npos) << capture.allErrors();
    EXPECT_EQ(readAll(tmp / "dest/c.txt"), "c");
    EXPECT_NE(capture.output.back().find("; incomplete: "), std::string::npos);
}
