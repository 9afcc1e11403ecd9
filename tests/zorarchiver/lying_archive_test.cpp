// Archives whose headers lie: overlapping data is refused before anything is written, records
// that disagree are damage, data beyond the declared size or inside a folder entry is
// reported, whatever the method, and the rest still extracts, by path and from a stream alike.
#include "method_zip.h"
#include "raw_zip.h"
#include "zip_fixture.h"

#include <zorrt.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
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
        patch32(bytes, central + 24, size);
        const std::size_t local = get32(bytes, central + 42);
        if (get32(bytes, local + 22) != 0)  // zero when a data descriptor follows the data
            patch32(bytes, local + 22, size);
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
        EXPECT_NE(capture.errors[0].find("entry 'bomb.txt' is damaged or truncated: its data is "
                                         "longer than the 1000 bytes its header declares"),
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
        patch32(bytes, central + 42, first);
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

namespace {

// Two stored files, "a" and "b", whose records lie as lie says.
struct Lie {
    const char* label;
    std::function<std::string()> make;
    std::string error;              // in the first error; empty when none is expected
    std::vector<std::string> tree;  // what is extracted; nothing at all when refused whole
    bool refusedWhole;
};

std::ostream& operator<<(std::ostream& os, const Lie& lie) { return os << lie.label; }

class ZorarchiverLyingRecords : public ::testing::TestWithParam<Lie> {};

struct Outcome {
    int result;
    std::vector<std::string> errors;
    std::vector<std::string> tree;
    bool made;
};

Outcome extractByPath(const fs::path& zip, const fs::path& dest)
{
    Capture capture;
    const int result = extractTo(zip, dest);
    return Outcome{result, capture.errors,
                   fs::exists(dest) ? listTree(dest) : std::vector<std::string>{},
                   fs::exists(dest)};
}

Outcome extractByStream(const fs::path& zip, const fs::path& dest)
{
    Capture capture;
    std::ifstream stream(zip, std::ios::binary);
    const bool ok = zorrtExtractZor(&stream, dest.string().c_str());
    return Outcome{ok ? 0 : 1, capture.errors,
                   fs::exists(dest) ? listTree(dest) : std::vector<std::string>{},
                   fs::exists(dest)};
}

}  // namespace

// What each lie gives, by path and from a stream alike. Debian's unzip 6.0, for comparison,
// refuses the two bombs and the size of all ones ("overlapped components") and the lying
// locator as we do, warns of the prefix (status 1) where we extract silently, takes the end
// record inside the comment, and extracts the entries whose headers disagree by their central
// records (warning only of a differing name) where we report them as damage and extract the
// rest.
TEST_P(ZorarchiverLyingRecords, AreDamageOrRefusalNeverAnotherView)
{
    const Lie& lie = GetParam();
    TempFolder tmp;
    const fs::path zip = tmp / "lie.zip";
    writeAll(zip, lie.make());
    for (const auto& [how, extract] : {std::make_pair("by path", &extractByPath),
                                       std::make_pair("by stream", &extractByStream)}) {
        SCOPED_TRACE(how);
        const Outcome outcome = extract(zip, tmp / how);
        EXPECT_EQ(outcome.result != 0, !lie.error.empty());
        if (!lie.error.empty()) {
            ASSERT_FALSE(outcome.errors.empty());
            EXPECT_NE(outcome.errors[0].find(lie.error), std::string::npos) << outcome.errors[0];
        } else {
            EXPECT_TRUE(outcome.errors.empty()) << outcome.errors[0];
        }
        EXPECT_EQ(outcome.made, !lie.refusedWhole);
        EXPECT_EQ(outcome.tree, lie.tree);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lies, ZorarchiverLyingRecords,
    ::testing::Values(
        Lie{"CentralSizeZero",
            centralSizeZero,
            "entry 'a' is damaged: its local header and the central directory disagree on its "
            "compressed size (0 and 5 bytes)",
            {"b"},
            false},
        // A size of all ones that no zip64 field explains claims 4 GiB, over the next entry.
        Lie{"LocalSizeAllOnes", localSizeAllOnes, "refused as a possible zip bomb", {}, true},
        Lie{"CentralSizeAllOnesWithoutZip64",
            centralSizeAllOnesWithoutZip64,
            "refused as a possible zip bomb",
            {},
            true},
        Lie{"TwoZip64Fields",
            twoZip64Fields,
            "entry 'a' is damaged: its central directory record holds 2 zip64 fields",
            {"b"},
            false},
        Lie{"LocalNameDiffers",
            localNameDiffers,
            "entry 'x' is damaged: its local header names it 'a'",
            {"b"},
            false},
        Lie{"WrongCentralCrc",
            wrongCentralCrc,
            "entry 'a' is damaged: its local header and the central directory disagree on its "
            "CRC",
            {"b"},
            false},
        Lie{"DescriptorDisagrees",
            descriptorDisagrees,
            "entry 'a' is damaged: its data descriptor disagrees with the central directory",
            {"b"},
            false},
        Lie{"PrependedData", withPrefix, "", {"a", "b"}, false},
        Lie{"Zip64LocalWithNarrowDescriptor",
            zip64LocalWithNarrowDescriptor,
            "",
            {"a", "b"},
            false},
        Lie{"SecondEndRecordInTheComment",
            secondEndRecordInTheComment,
            "a second end record lies inside the comment of its end record",
            {"a", "b"},
            false},
        Lie{"LyingZip64Locator", lyingZip64Locator, "its zip64 end record is not where", {}, true},
        Lie{"CentralZeroBomb", centralZeroBomb, "refused as a possible zip bomb", {}, true}),
    [](const ::testing::TestParamInfo<Lie>& info) { return std::string(info.param.label); });

// A thousand records of one local header: a few are named, the rest counted, in extraction and
// listing alike.
TEST(ZorarchiverLyingArchive, RepeatedDamageIsCountedNotRepeated)
{
    TempFolder tmp;
    RawZip zip;
    const std::uint64_t x = zip.addFile("x", "data of x");
    for (int i = 0; i < 1000; ++i)
        zip.addCentral(i == 0 ? "x" : "n" + std::to_string(i), x, 9, crc32Of("data of x", 0, 9));
    const fs::path archive = tmp / "many.zip";
    writeAll(archive, zip.finish());
    const std::string count =
        "... and 994 more entries share a local header with another entry; they are ignored";

    Capture capture;
    EXPECT_NE(extractTo(archive, tmp / "dest"), 0);
    ASSERT_EQ(capture.errors.size(), 6u) << capture.allErrors();
    EXPECT_NE(capture.errors.back().find(count), std::string::npos) << capture.errors.back();
    EXPECT_EQ(listTree(tmp / "dest"), std::vector<std::string>{"x"});

    Capture listing;
    std::vector<ZorArchEntry> entries;
    EXPECT_TRUE(listZipEntries(archive.string().c_str(), entries));
    EXPECT_EQ(entries.size(), 1u);
    ASSERT_EQ(listing.errors.size(), 6u) << listing.allErrors();
    EXPECT_NE(listing.errors.back().find(count), std::string::npos);
}

namespace {

struct DecoderCase {
    const char* label;
    std::uint16_t method;
};

std::ostream& operator<<(std::ostream& os, const DecoderCase& c) { return os << c.label; }

class ZorarchiverLyingDecoders : public ::testing::TestWithParam<DecoderCase> {};

// How an entry's headers lie about its data, and what extraction says of it.
struct DataLie {
    const char* label;
    std::function<void(MethodEntry&)> lie;
    std::string error;
};

}  // namespace

// Every decoder keeps deflate's guarantees: a bomb declared as 1 KiB stops there, a short,
// cut, padded or miscounted stream is damage, and the entry after it still extracts. Nothing
// is left under the damaged entry's name or as a hidden name.
TEST_P(ZorarchiverLyingDecoders, DataThatBeliesItsHeadersIsDamage)
{
    const std::uint16_t method = GetParam().method;
    const std::string clear = pseudoRandom(20000, 4) + std::string(1 << 20, 'b');
    const DataLie lies[] = {
        {"a bomb declared as 1 KiB", [](MethodEntry& e) { e.size = 1024; },
         "its data is longer than the 1024 bytes its header declares"},
        {"declared twice as long", [&clear](MethodEntry& e) { e.size = 2 * clear.size(); },
         "its data holds " + std::to_string(clear.size()) + " bytes where its header declares " +
             std::to_string(2 * clear.size())},
        {"the span cut in half", [](MethodEntry& e) { e.stored.resize(e.stored.size() / 2); },
         "its compressed data is truncated"},
        {"bytes after the stream inside the span", [](MethodEntry& e) { e.stored += "more bytes"; },
         "its compressed data ends before its compressed size"},
        {"another CRC", [](MethodEntry& e) { e.crc ^= 1; }, "its CRC does not match its data"},
    };
    for (const DataLie& lie : lies) {
        SCOPED_TRACE(lie.label);
        TempFolder tmp;
        MethodEntry lying = honestEntry("lie.bin", method, clear);
        lie.lie(lying);
        writeAll(tmp / "lie.zip", methodZip({lying, honestEntry("fine.txt", method, "fine")}));
        const fs::path dest = tmp / "dest";
        Capture capture;
        EXPECT_NE(extractTo(tmp / "lie.zip", dest), 0);
        ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
        EXPECT_NE(capture.errors[0].find("entry 'lie.bin' is damaged or truncated: " + lie.error),
                  std::string::npos)
            << capture.errors[0];
        EXPECT_EQ(listTree(dest), std::vector<std::string>{"fine.txt"});
        EXPECT_EQ(readAll(dest / "fine.txt"), "fine");
    }
}

INSTANTIATE_TEST_SUITE_P(Decoders, ZorarchiverLyingDecoders,
                         ::testing::Values(DecoderCase{"Deflate64", kDeflate64Method},
                                           DecoderCase{"Bzip2", kBzip2Method},
                                           DecoderCase{"Lzma", kLzmaMethod},
                                           DecoderCase{"Xz", kXzMethod},
                                           DecoderCase{"Zstd", kZstdMethod}),
                         [](const ::testing::TestParamInfo<DecoderCase>& info) {
                             return std::string(info.param.label);
                         });
