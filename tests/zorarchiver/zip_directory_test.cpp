// The one view of a zip: entries whose data overlap refuse the archive, a local header listed
// twice or headers that disagree are damage, whatever libarchive's writer makes passes
// untouched, and a directory that cannot be parsed says so. Zips are crafted byte by byte here,
// or written by libarchive into memory.
#include "raw_zip.h"
#include "zip_fixture.h"

#include <zorarchiver/formats/zip/zip_directory.h>
#include <zorarchiver/formats/zip/zip_fields.h>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>

using namespace zortest;
using zorarchiver::readZipDirectory;
using zorarchiver::ZipDamage;
using zorarchiver::ZipDirectory;

namespace {

// ---- reading a zip held in memory

struct Reads {
    std::size_t calls = 0;
    std::size_t outOfRange = 0;  // reads asked for past the end
};

// The view, with its problems worded by how far they reach, as extraction reports them.
struct Layout : ZipDirectory {
    std::string unreadable;
    std::string refusal;
    std::vector<std::string> damage;
};

Layout layoutOf(ZipDirectory directory)
{
    Layout layout;
    static_cast<ZipDirectory&>(layout) = std::move(directory);
    for (const zorarchiver::ZipProblem& problem : layout.problems) {
        const std::string text = zorarchiver::describe(problem);
        switch (zorarchiver::reachOf(problem.kind)) {
        case zorarchiver::DamageReach::Unreadable: layout.unreadable = text; break;
        case zorarchiver::DamageReach::WholeArchive: layout.refusal = text; break;
        default: layout.damage.push_back(text); break;
        }
    }
    return layout;
}

Layout directoryOf(const std::string& zip, Reads* reads = nullptr)
{
    return layoutOf(
        readZipDirectory(zip.size(), [&](std::uint64_t offset, void* into, std::size_t size) {
            if (reads != nullptr)
                ++reads->calls;
            if (offset > zip.size() || size > zip.size() - offset) {
                if (reads != nullptr)
                    ++reads->outOfRange;
                return false;
            }
            std::memcpy(into, zip.data() + offset, size);
            return true;
        }));
}

// ---- zips written by libarchive, into memory

struct MemoryEntry {
    std::string name;
    unsigned mode;
    std::string data;
    bool streamed = false;    // size unknown when the header is written
    std::uint64_t zeros = 0;  // this many zero bytes follow data
};

la_ssize_t appendTo(archive*, void* out, const void* buffer, std::size_t size)
{
    static_cast<std::string*>(out)->append(static_cast<const char*>(buffer), size);
    return static_cast<la_ssize_t>(size);
}

std::string writeInMemory(const std::vector<MemoryEntry>& entries, const std::string& options = "",
                          const char* passphrase = nullptr)
{
    std::string out;
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(),
                                                              &archive_write_free);
    archive_write_set_format_zip(a.get());
    archive_write_set_bytes_in_last_block(a.get(), 1);
    if (!options.empty()) {
        EXPECT_EQ(archive_write_set_options(a.get(), options.c_str()), ARCHIVE_OK) << options;
    }
    if (passphrase != nullptr)
        archive_write_set_passphrase(a.get(), passphrase);
    EXPECT_EQ(archive_write_open2(a.get(), &out, nullptr, appendTo, nullptr, nullptr), ARCHIVE_OK);
    const std::string zeroBlock(1 << 20, '\0');
    for (const MemoryEntry& e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        archive_entry_set_mode(entry.get(), static_cast<mode_t>(e.mode));
        archive_entry_set_mtime(entry.get(), 1700000000, 0);
        if ((e.mode & AE_IFMT) == AE_IFLNK)
            archive_entry_set_symlink(entry.get(), e.data.c_str());
        else if (!e.streamed)
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.data.size() + e.zeros));
        EXPECT_EQ(archive_write_header(a.get(), entry.get()), ARCHIVE_OK)
            << e.name << ": " << archive_error_string(a.get());
        if ((e.mode & AE_IFMT) == AE_IFREG && !e.data.empty())
            archive_write_data(a.get(), e.data.data(), e.data.size());
        for (std::uint64_t left = e.zeros; left > 0;) {
            const std::size_t piece = std::min<std::uint64_t>(left, zeroBlock.size());
            archive_write_data(a.get(), zeroBlock.data(), piece);
            left -= piece;
        }
    }
    EXPECT_EQ(archive_write_close(a.get()), ARCHIVE_OK) << archive_error_string(a.get());
    return out;
}

std::vector<MemoryEntry> mixedEntries(bool streamed)
{
    std::vector<MemoryEntry> entries = {
        {"docs/", AE_IFDIR | 0755, ""},
        {"docs/readme.txt", AE_IFREG | 0644, "read me\n"},
        {"docs/empty", AE_IFREG | 0644, ""},
        {"link", AE_IFLNK | 0777, "docs/readme.txt"},
        {"random.bin", AE_IFREG | 0644, pseudoRandom(70000, 7)},
        {"text.txt", AE_IFREG | 0644, std::string(50000, 'q')},
    };
    for (MemoryEntry& e : entries)
        e.streamed = streamed && (e.mode & AE_IFMT) == AE_IFREG;
    return entries;
}

bool contains(const std::string& bytes, const std::string& what)
{
    return bytes.find(what) != std::string::npos;
}

// ---- refusals

TEST(ZipDirectory, EntriesWhoseDataHoldTheNextHeaderAreRefused)
{
    for (std::size_t entries : {2, 3, 250}) {
        const std::string bomb = overlappingBomb(entries, 4096);
        const Layout layout = directoryOf(bomb);
        EXPECT_EQ(layout.refusal,
                  "its entries overlap (entry 'part1' lies inside the data of entry 'part0'): "
                  "refused as a possible zip bomb")
            << entries << " entries";
        EXPECT_TRUE(layout.damage.empty());
    }
}

TEST(ZipDirectory, EntriesSharingOneStretchOfDataAreRefused)
{
    const Layout layout = directoryOf(sharedDataBomb(40, 100000));
    EXPECT_EQ(layout.refusal,
              "its entries overlap (entry 's1' lies inside the data of entry 's0'): "
              "refused as a possible zip bomb");
}

TEST(ZipDirectory, OverlapIsFoundWhateverTheOrderOfTheDirectory)
{
    // The directory lists the inner entry first; the order of the local headers decides.
    RawZip zip;
    const std::uint64_t outer = zip.addLocal({"outer", 200, 0, 0, ""});
    const std::uint64_t inner = zip.addFile("inner", std::string(100, 'i'));
    zip.bytes += std::string(200, 'o');
    zip.addCentral("inner", inner, 100);
    zip.addCentral("plain", zip.addFile("plain", "p"), 1);  // lies after both: no overlap
    zip.addCentral("outer", outer, 200);
    EXPECT_EQ(directoryOf(zip.finish()).refusal,
              "its entries overlap (entry 'inner' lies inside the data of entry 'outer'): "
              "refused as a possible zip bomb");
}

TEST(ZipDirectory, RefusalNamesAreEscaped)
{
    RawZip zip;
    const std::uint64_t outer = zip.addLocal({"a\nforged line", 100, 0, 0, ""});
    const std::uint64_t inner = zip.addFile("\x1b[31mred", "x");
    zip.bytes += std::string(100, 'o');
    zip.addCentral("a\nforged line", outer, 100);
    zip.addCentral("\x1b[31mred", inner, 1);
    const std::string refusal = directoryOf(zip.finish()).refusal;
    EXPECT_NE(refusal.find("entry '\\x1b[31mred' lies inside the data of entry "
                           "'a\\nforged line'"),
              std::string::npos)
        << refusal;
}

TEST(ZipDirectory, PrependedDataDoesNotHideTheOverlap)
{
    // The recorded offsets are too small by the prefix; libarchive corrects them.
    const std::string prefix = "#!/bin/sh\nexit 0\n" + std::string(3000, '#');
    EXPECT_NE(directoryOf(overlappingBomb(5, 1000, prefix)).refusal, "");

    RawZip plain;
    plain.bytes = prefix;
    const std::uint64_t a = plain.addFile("a", "first");
    const std::uint64_t b = plain.addFile("b", "second");
    plain.addCentral("a", a - prefix.size(), 5, crc32Of("first", 0, 5));
    plain.addCentral("b", b - prefix.size(), 6, crc32Of("second", 0, 6));
    const Layout layout = directoryOf(plain.finish(prefix.size()));
    EXPECT_EQ(layout.refusal, "");
    EXPECT_TRUE(layout.damage.empty());
}

// Where an entry with a data descriptor ends decides whether the next header is inside it.
TEST(ZipDirectory, DataDescriptorEndsTheSpanExactly)
{
    struct Case {
        const char* label;
        bool signature;
        bool zip64;
        int shift;  // where the next header starts, against the descriptor's end
        bool refused;
        bool damaged;  // b's header cuts a's descriptor short: a alone is damaged
    };
    const Case cases[] = {
        {"12 bytes, next right after", false, false, 0, false, false},
        {"12 bytes, next one byte early", false, false, -1, false, true},
        {"16 bytes, next right after", true, false, 0, false, false},
        {"16 bytes, next one byte early", true, false, -1, false, true},
        {"zip64 24 bytes, next right after", true, true, 0, false, false},
        {"zip64 24 bytes, next one byte early", true, true, -1, false, true},
        {"zip64 20 bytes, next right after", false, true, 0, false, false},
    };
    for (const Case& c : cases) {
        const std::string data = "streamed data";
        RawZip zip;
        std::string localExtra;  // a local zip64 field holds only the two sizes
        if (c.zip64) {
            put16(localExtra, 0x0001);
            put16(localExtra, 16);
            put64(localExtra, 0);
            put64(localExtra, 0);
        }
        const std::uint64_t a = zip.addLocal({"a", 0, 0, 1 << 3, localExtra});
        zip.bytes += data;
        std::string descriptor = c.signature ? "PK\7\x08" : "";
        put32(descriptor, crc32Of(data, 0, data.size()));
        if (c.zip64) {
            put64(descriptor, data.size());
            put64(descriptor, data.size());
        } else {
            put32(descriptor, data.size());
            put32(descriptor, data.size());
        }
        zip.bytes += descriptor;
        if (c.shift < 0)
            zip.bytes.resize(zip.bytes.size() + c.shift);
        const std::uint64_t b = zip.addFile("b", "next");
        zip.addCentral("a", a, static_cast<std::uint32_t>(data.size()),
                       crc32Of(data, 0, data.size()), 1 << 3);
        zip.addCentral("b", b, 4, crc32Of("next", 0, 4));
        const Layout layout = directoryOf(zip.finish());
        EXPECT_EQ(layout.refusal.empty(), !c.refused) << c.label;
        ASSERT_EQ(layout.size(), 2u) << c.label;
        EXPECT_EQ(layout.record(0).damage.empty(), !c.damaged) << c.label;
        EXPECT_TRUE(layout.record(1).damage.empty()) << c.label;
    }
}

TEST(ZipDirectory, Zip64SizesAndOffsetsAreRead)
{
    // All three 32-bit fields are all ones; the real values, in the extra field, overlap.
    RawZip zip;
    const std::uint64_t outer = zip.addLocal({"outer", 300, 0, 0, ""});
    const std::uint64_t inner = zip.addFile("inner", "x");
    zip.bytes += std::string(300, 'o');

    RawZip listed;
    listed.bytes = zip.bytes;
    listed.addCentral("outer", 0xffffffff, 0xffffffff, 0, 0, zip64Extra(300, 300, outer));
    listed.addCentral("inner", 0xffffffff, 0xffffffff, 0, 0, zip64Extra(1, 1, inner));
    EXPECT_EQ(directoryOf(listed.finish()).refusal,
              "its entries overlap (entry 'inner' lies inside the data of entry 'outer'): "
              "refused as a possible zip bomb");

    // The directory says the outer entry holds nothing, but its local header still claims the
    // 300 bytes that hold the inner entry: what a reader of local headers would inflate counts.
    RawZip claimed;
    claimed.bytes = zip.bytes;
    claimed.addCentral("outer", 0xffffffff, 0xffffffff, 0, 0, zip64Extra(0, 0, outer));
    claimed.addCentral("inner", 0xffffffff, 0xffffffff, 0, 0, zip64Extra(1, 1, inner));
    EXPECT_NE(directoryOf(claimed.finish()).refusal, "");

    // The offset is all ones but the zip64 field holds only the sizes: libarchive cannot
    // parse the directory, so neither can the check.
    RawZip unparsed;
    unparsed.bytes = listed.bytes;
    unparsed.addCentral("outer", 0xffffffff, 0xffffffff, 0, 0,
                        zip64Extra(300, 300, outer).substr(0, 20).replace(2, 1, ""));
    unparsed.addCentral("inner", inner, 1);
    const Layout layout = directoryOf(unparsed.finish());
    EXPECT_EQ(layout.refusal, "");
    EXPECT_TRUE(layout.damage.empty());
}

TEST(ZipDirectory, Zip64EndRecordIsFollowed)
{
    // The plain end record says nothing useful; the zip64 one holds the directory's offset.
    RawZip zip;
    const std::uint64_t outer = zip.addLocal({"outer", 100, 0, 0, ""});
    const std::uint64_t inner = zip.addFile("inner", "x");
    zip.bytes += std::string(100, 'o');
    zip.addCentral("outer", outer, 100);
    zip.addCentral("inner", inner, 1);
    const std::string plain = zip.finish();
    const std::size_t directoryAt = zip.bytes.size();
    const std::size_t endAt = plain.size() - 22;
    std::string bytes = plain.substr(0, endAt);

    const std::uint64_t zip64EndAt = bytes.size();
    bytes += "PK\6\6";
    put64(bytes, 44);
    put16(bytes, 45);
    put16(bytes, 45);
    put32(bytes, 0);
    put32(bytes, 0);
    put64(bytes, 2);
    put64(bytes, 2);
    put64(bytes, endAt - directoryAt);
    put64(bytes, directoryAt);
    bytes += "PK\6\7";
    put32(bytes, 0);
    put64(bytes, zip64EndAt);
    put32(bytes, 1);
    bytes += "PK\5\6";
    put16(bytes, 0);
    put16(bytes, 0);
    put16(bytes, 0xffff);
    put16(bytes, 0xffff);
    put32(bytes, 0xffffffff);
    put32(bytes, 0xffffffff);
    put16(bytes, 0);
    EXPECT_NE(directoryOf(bytes).refusal, "");
}

// ---- damage

TEST(ZipDirectory, HeaderListedTwiceIsDamageNotRefusal)
{
    struct Case {
        const char* label;
        std::vector<std::string> listings;  // names listed, all for the header of "x"
        std::vector<std::string> damage;
    };
    const Case cases[] = {
        {"twice",
         {"x", "x"},
         {"entry 'x' is listed twice in the central directory; the second listing is ignored"}},
        {"three times",
         {"x", "x", "x"},
         {"entry 'x' is listed twice in the central directory; the second listing is ignored",
          "entry 'x' is listed twice in the central directory; the second listing is ignored"}},
        {"under another name",
         {"x", "y\n"},
         {"entry 'y\\n' shares its local header with entry 'x' in the central directory; it is "
          "ignored"}},
    };
    for (const Case& c : cases) {
        RawZip zip;
        zip.file("before", "b");
        const std::uint64_t x = zip.addFile("x", "data of x");
        zip.file("after", "a");
        for (const std::string& name : c.listings)
            zip.addCentral(name, x, 9, crc32Of("data of x", 0, 9));
        const Layout layout = directoryOf(zip.finish());
        EXPECT_EQ(layout.refusal, "") << c.label;
        EXPECT_EQ(layout.damage, c.damage) << c.label;
    }
}

// ---- what passes untouched

TEST(ZipDirectory, ArchivesOfLibarchivesWriterPass)
{
    struct Case {
        const char* label;
        std::string options;
        bool streamed;
        const char* passphrase;
        std::string mark;  // bytes that show the writer did what the case is about
    };
    const Case cases[] = {
        {"stored", "zip:compression=store", false, nullptr, ""},
        {"deflated", "zip:compression=deflate", false, nullptr, ""},
        {"streamed, stored", "zip:compression=store", true, nullptr, "PK\7\x08"},
        {"streamed, deflated", "zip:compression=deflate", true, nullptr, "PK\7\x08"},
        {"zip64", "zip:zip64", false, nullptr, "PK\6\6"},
        {"zip64, streamed", "zip:zip64", true, nullptr, "PK\7\x08"},
        {"encrypted", "zip:encryption=traditional", false, "secret", ""},
    };
    for (const Case& c : cases) {
        const std::string zip = writeInMemory(mixedEntries(c.streamed), c.options, c.passphrase);
        ASSERT_FALSE(zip.empty()) << c.label;
        if (!c.mark.empty()) {
            EXPECT_TRUE(contains(zip, c.mark)) << c.label;
        }
        Reads reads;
        const Layout layout = directoryOf(zip, &reads);
        EXPECT_EQ(layout.refusal, "") << c.label;
        EXPECT_TRUE(layout.damage.empty()) << c.label;
        EXPECT_EQ(reads.outOfRange, 0u) << c.label;
    }
}

TEST(ZipDirectory, HighRatioArchivePasses)
{
    // 256 MiB of zeros deflate to a few hundred KiB: a high ratio is not an overlap.
    const std::string zip = writeInMemory({{"before.txt", AE_IFREG | 0644, "before"},
                                           {"zeros", AE_IFREG | 0644, "", false, 256ull << 20},
                                           {"after.txt", AE_IFREG | 0644, "after"}});
    ASSERT_LT(zip.size(), 2u << 20);
    const Layout layout = directoryOf(zip);
    EXPECT_EQ(layout.refusal, "");
    EXPECT_TRUE(layout.damage.empty());
}

TEST(ZipDirectory, DirectoryThatCannotBeParsedGivesAnEmptyLayout)
{
    const std::string good = overlappingBomb(3, 100);  // refused when whole
    ASSERT_NE(directoryOf(good).refusal, "");
    const std::size_t endAt = good.size() - 22;
    const std::size_t directoryAt = good.find("PK\1\2");

    const auto patched = [&](std::size_t at, const std::string& bytes) {
        std::string zip = good;
        zip.replace(at, bytes.size(), bytes);
        return zip;
    };
    std::string over32;
    put32(over32, static_cast<std::uint32_t>(good.size()));
    std::string zip64Locator = good.substr(0, endAt) + "PK\6\7";
    put32(zip64Locator, 0);
    put64(zip64Locator, good.size() + 1000);  // past the end
    put32(zip64Locator, 1);
    zip64Locator += good.substr(endAt);

    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"shorter than an end record", "PK\5\6"},
        {"garbage", pseudoRandom(100000, 3)},
        {"end record cut off", good.substr(0, good.size() - 1)},
        {"truncated to half", good.substr(0, good.size() / 2)},
        {"directory overwritten", patched(directoryAt, std::string(endAt - directoryAt, 'x'))},
        {"bad entry signature", patched(directoryAt + 2, "\7\7")},
        {"directory offset past the end record", patched(endAt + 16, over32)},
        {"second disk", patched(endAt + 4, std::string("\1\0\0\0\1\0", 6))},
        {"name runs past the end", patched(directoryAt + 28, std::string("\xff\xff", 2))},
        {"zip64 locator points past the end", zip64Locator},
    };
    for (const auto& [label, zip] : cases) {
        Reads reads;
        const Layout layout = directoryOf(zip, &reads);
        EXPECT_EQ(layout.refusal, "") << label;
        // Either nothing can be read, or what a walk of the local headers found is damaged.
        EXPECT_TRUE(!layout.unreadable.empty() || !layout.complete) << label;
        EXPECT_EQ(reads.outOfRange, 0u) << label;
    }
}

TEST(ZipDirectory, DamagedBytesNeverReadOutOfBounds)
{
    // Any byte of a bomb or of a writer's archive may be hostile; the check reads only what
    // exists (ASan watches the rest) and a damaged copy never refuses the intact entries.
    const std::string sources[] = {overlappingBomb(4, 64), sharedDataBomb(4, 64),
                                   writeInMemory(mixedEntries(true), "zip:zip64")};
    std::mt19937 random(11);
    for (const std::string& source : sources) {
        for (int round = 0; round < 3000; ++round) {
            std::string zip = source;
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips; ++i)
                zip[random() % zip.size()] = static_cast<char>(random());
            if (round % 7 == 0)
                zip.resize(random() % zip.size());
            Reads reads;
            directoryOf(zip, &reads);
            ASSERT_EQ(reads.outOfRange, 0u) << "round " << round;
        }
    }
}

TEST(ZipDirectory, ThirtyThousandEntriesAreCheckedInFewReads)
{
    std::vector<MemoryEntry> entries;
    for (int i = 0; i < 30000; ++i)
        entries.push_back({"d" + std::to_string(i % 100) + "/f" + std::to_string(i),
                           AE_IFREG | 0644, "contents " + std::to_string(i)});
    const std::string zip = writeInMemory(entries, "zip:compression=store");

    Reads reads;
    const auto started = std::chrono::steady_clock::now();
    const Layout layout = directoryOf(zip, &reads);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    EXPECT_EQ(layout.refusal, "");
    EXPECT_TRUE(layout.damage.empty());
    // The directory in large blocks, the local headers in nearby batches: not one per entry.
    EXPECT_LT(reads.calls, 200u);
    std::cout << "30000 entries, " << zip.size() << " bytes: " << reads.calls << " reads, "
              << took.count() << " ms\n";

    const std::string bomb = overlappingBomb(30000, 1000, "", false);
    EXPECT_NE(directoryOf(bomb).refusal, "");
}

TEST(ZipDirectory, NameHoldingANulByteIsDamage)
{
    const std::string nul("..\0/escaped.txt", 15);
    std::string unicode;  // Info-ZIP's Unicode path, replacing the plain name "x.txt"
    put16(unicode, 0x7075);
    put16(unicode, 5 + nul.size());
    unicode += '\1';
    put32(unicode, crc32Of("x.txt", 0, 5));
    unicode += nul;
    const std::pair<std::string, std::string> cases[] = {
        {nul, ""},
        {std::string("sub/..\0/..\0/f", 13), ""},
        {std::string("a\0", 2), ""},
        {"x.txt", unicode},
    };
    for (const auto& [name, extra] : cases) {
        RawZip zip;
        const std::uint64_t a = zip.addLocal({name, 4, crc32Of("data", 0, 4), 0, extra});
        zip.bytes += "data";
        zip.addCentral(name, a, 4, crc32Of("data", 0, 4), 0, extra);
        zip.file("ok", "fine");
        const Layout layout = directoryOf(zip.finish());
        ASSERT_EQ(layout.size(), 2u);
        EXPECT_EQ(layout.record(0).damage.kind(), ZipDamage::NameHoldsNul) << name.size();
        EXPECT_TRUE(layout.record(1).damage.empty());
    }
}

// Unix times are unsigned 32-bit seconds; NTFS times are exact and win wherever they stand.
TEST(ZipDirectory, ExtraFieldTimesAreReadAsThePeersReadThem)
{
    const std::uint32_t in2040 = 2208988800u;  // 2040-01-01, past the signed range
    std::string extended;
    put16(extended, 0x5455);
    put16(extended, 5);
    extended += '\1';
    put32(extended, in2040);
    std::string ntfs;  // 2021-01-01 00:00:00.1234567 as FILETIME ticks
    const std::uint64_t ticks = (1609459200ull + 11644473600ull) * 10000000ull + 1234567;
    put16(ntfs, 0x000a);
    put16(ntfs, 32);
    put32(ntfs, 0);
    put16(ntfs, 1);
    put16(ntfs, 24);
    put64(ntfs, ticks);
    put64(ntfs, ticks);
    put64(ntfs, ticks);
    struct Case {
        const char* label;
        std::string extra;
        std::int64_t seconds;
        long nanoseconds;
    };
    const Case cases[] = {
        {"extended timestamp after 2038", extended, in2040, 0},
        {"NTFS alone", ntfs, 1609459200, 123456700},
        {"NTFS after the extended timestamp", extended + ntfs, 1609459200, 123456700},
        {"NTFS before the extended timestamp", ntfs + extended, 1609459200, 123456700},
    };
    for (const Case& c : cases) {
        RawZip zip;
        const std::uint64_t a = zip.addLocal({"a", 4, crc32Of("data", 0, 4), 0, c.extra});
        zip.bytes += "data";
        zip.addCentral("a", a, 4, crc32Of("data", 0, 4), 0, c.extra);
        const Layout layout = directoryOf(zip.finish());
        ASSERT_EQ(layout.size(), 1u) << c.label;
        const zorarchiver::ZipRecord record = layout.record(0);
        EXPECT_TRUE(record.hasModified) << c.label;
        EXPECT_EQ(record.modified, c.seconds) << c.label;
        EXPECT_EQ(record.modifiedNanoseconds, c.nanoseconds) << c.label;
    }
}

// The local header's times are kept beside the entry, the central record's are read again:
// each entry keeps its own whatever the order of the central directory.
TEST(ZipDirectory, EachEntryKeepsTheTimesOfItsLocalHeader)
{
    const auto extended = [](std::uint32_t modified, std::uint32_t accessed) {
        std::string field;
        put16(field, 0x5455);
        put16(field, accessed != 0 ? 9 : 5);
        field += accessed != 0 ? '\3' : '\1';
        put32(field, modified);
        if (accessed != 0)
            put32(field, accessed);
        return field;
    };
    struct Case {
        const char* name;
        std::string localExtra;
        std::string centralExtra;
        bool hasModified;
        std::int64_t modified;
        std::int64_t accessed;  // 0: none
    };
    const Case cases[] = {
        {"local only", extended(1000000000, 1100000000), "", true, 1000000000, 1100000000},
        {"neither", "", "", false, 0, 0},
        {"both, the local wins", extended(1200000000, 0), extended(1300000000, 0), true, 1200000000,
         0},
        {"central only", "", extended(1400000000, 0), true, 1400000000, 0},
    };
    RawZip zip;
    std::vector<std::uint64_t> at;
    for (const Case& c : cases) {
        at.push_back(zip.addLocal({c.name, 1, crc32Of("x", 0, 1), 0, c.localExtra}));
        zip.bytes += "x";
    }
    for (std::size_t i = std::size(cases); i-- > 0;)  // the directory in the other order
        zip.addCentral(cases[i].name, at[i], 1, crc32Of("x", 0, 1), 0, cases[i].centralExtra);
    const Layout layout = directoryOf(zip.finish());
    ASSERT_EQ(layout.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const zorarchiver::ZipRecord record = layout.record(i);
        EXPECT_EQ(record.name, c.name);
        EXPECT_TRUE(record.damage.empty()) << c.name;
        EXPECT_EQ(record.dataAt, at[i] + 30 + record.name.size() + c.localExtra.size()) << c.name;
        EXPECT_EQ(record.hasModified, c.hasModified) << c.name;
        EXPECT_EQ(record.modified, c.modified) << c.name;
        EXPECT_EQ(record.hasAccessed, c.accessed != 0) << c.name;
        EXPECT_EQ(record.accessed, c.accessed) << c.name;
    }
}

// Records the peers read alike are no refusal: an entry count that differs on one disk, and a
// data descriptor after a zip64 local header in the narrow form.
TEST(ZipDirectory, OddButHarmlessRecordsAreRead)
{
    std::string counts = zip64LocalWithNarrowDescriptor();
    counts[counts.size() - 22 + 8] = 1;  // entries on this disk: 1 of 2
    // Info-ZIP's encrypted stream: with a descriptor, the local header holds the time where
    // the CRC goes, and the clear size for both sizes.
    RawZip streamed;
    const std::string data = "streamed";
    const std::uint32_t crc = crc32Of(data, 0, data.size());
    const std::uint64_t a = streamed.addLocal({"a", 99, 0x74ab0000, 1 << 3, ""});
    streamed.bytes += data;
    streamed.bytes += "PK\7\x08";
    put32(streamed.bytes, crc);
    put32(streamed.bytes, data.size());
    put32(streamed.bytes, data.size());
    streamed.addCentral("a", a, static_cast<std::uint32_t>(data.size()), crc, 1 << 3);
    streamed.file("b", "bravo");
    const std::pair<const char*, std::string> cases[] = {
        {"entries on this disk differ", counts},
        {"zip64 header, narrow descriptor", zip64LocalWithNarrowDescriptor()},
        {"local values beside a descriptor", streamed.finish()},
    };
    for (const auto& [label, zip] : cases) {
        const Layout layout = directoryOf(zip);
        EXPECT_EQ(layout.unreadable, "") << label;
        EXPECT_EQ(layout.refusal, "") << label;
        ASSERT_EQ(layout.size(), 2u) << label;
        EXPECT_TRUE(layout.record(0).damage.empty()) << label;
        EXPECT_TRUE(layout.record(1).damage.empty()) << label;
    }
}

// A descriptor that matches no form after a zip64 header damages its entry alone: the entry
// claims its data, never 24 bytes of the next header.
TEST(ZipDirectory, DescriptorMatchingNoFormIsTheEntrysDamage)
{
    std::string zip = zip64LocalWithNarrowDescriptor();
    const std::size_t descriptor = zip.find("PK\7\x08");
    ASSERT_NE(descriptor, std::string::npos);
    zip[descriptor + 8] = 9;  // its compressed size
    const Layout layout = directoryOf(zip);
    EXPECT_EQ(layout.refusal, "");
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_EQ(layout.record(0).damage.kind(), ZipDamage::DescriptorDisagrees);
    EXPECT_TRUE(layout.record(1).damage.empty());
}

TEST(ZipDirectory, LocalWalkReadsThroughTheWindow)
{
    std::vector<MemoryEntry> entries;
    for (int i = 0; i < 20000; ++i)
        entries.push_back(
            {"f" + std::to_string(i), AE_IFREG | 0644, "contents " + std::to_string(i), true});
    std::string zip = writeInMemory(entries, "");
    zip.resize(zip.find("PK\1\2"));  // never finished
    Reads reads;
    const Layout layout = directoryOf(zip, &reads);
    EXPECT_FALSE(layout.complete);
    EXPECT_EQ(layout.size(), 20000u);
    EXPECT_EQ(layout.record(layout.size() - 1).damage.kind(),
              ZipDamage::TypeUnknownWithoutDirectory);
    EXPECT_LT(reads.calls, 200u);
    EXPECT_EQ(reads.outOfRange, 0u);
}

// ---- through the reader

TEST(ZipDirectory, ReaderRefusesTheBombBeforeWritingAnything)
{
    TempFolder folder;
    const std::string zip = folder.write("bomb.zip", overlappingBomb(50, 100000));
    const fs::path destination = folder / "out";
    fs::create_directory(destination);
    Capture capture;
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(reader->extractTo(zip.c_str(), destination.string().c_str()), 0);
    EXPECT_TRUE(listTree(destination).empty());
    EXPECT_NE(capture.allErrors().find("refused as a possible zip bomb"), std::string::npos)
        << capture.allErrors();
}

}  // namespace

namespace {

// Whichever decoder the build has, its checksum is zip's.
TEST(ZipDirectory, ChecksumsAreZipsCrc32)
{
    EXPECT_EQ(zorarchiver::crc32Of("123456789", 9), 0xcbf43926u);
    EXPECT_EQ(zorarchiver::crc32Of("6789", 4, zorarchiver::crc32Of("12345", 5)), 0xcbf43926u);
    EXPECT_EQ(zorarchiver::crc32Of("", 0), 0u);
}

}  // namespace
