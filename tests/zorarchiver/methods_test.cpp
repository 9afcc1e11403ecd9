// Every compression method zorarchiver reads, from the writers that make them and from entries
// built here: each extracts to what other extractors give, Deflate64's own codes included, and
// a method without a decoder is a clear per-entry refusal while the rest extracts.
#include "method_zip.h"
#include "raw_zip.h"
#include "test_platform.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace zortest;

namespace {

int extractTo(const fs::path& zip, const fs::path& dest)
{
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    return reader->extractTo(zip.string().c_str(), dest.string().c_str());
}

std::map<std::string, std::string> contentsOf(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const std::string& name : listTree(folder))
        contents[name] = name.back() == '/' ? "" : readAll(folder / name);
    return contents;
}

// What a list of tokens expands to, copied byte by byte as a decoder must.
std::string expanded(const std::vector<Deflate64Token>& tokens)
{
    std::string out;
    for (const Deflate64Token& token : tokens) {
        out += token.literals;
        for (std::uint32_t i = 0; i < token.length; ++i)
            out += out[out.size() - token.distance];
    }
    return out;
}

}  // namespace

// The zips of writers/ (see its README): unzip and 7z extract each to these five entries.
TEST(ZorarchiverMethods, RealWritersExtractAsOtherExtractorsDo)
{
    // 7z records the time in UTC beside the DOS time; the others give the DOS time alone, which
    // reads as local time.
    const std::pair<const char*, bool> writers[] = {
        {"7z-deflate64.zip", true}, {"7z-bzip2.zip", true},       {"7z-lzma.zip", true},
        {"7z-xz.zip", true},        {"infozip-bzip2.zip", false}, {"python-bzip2.zip", false},
        {"python-lzma.zip", false}};
    const std::int64_t written = 1714979290;  // 2024-05-06 07:08:10 UTC
    std::map<std::string, std::string> first;
    for (const auto& [writer, utcTimes] : writers) {
        SCOPED_TRACE(writer);
        TempFolder tmp;
        Capture capture;
        ASSERT_EQ(extractTo(fs::path(ZORARCHIVER_WRITERS_FOLDER) / writer, tmp / "out"), 0)
            << capture.allErrors();
        const std::map<std::string, std::string> contents = contentsOf(tmp / "out");
        ASSERT_EQ(contents.size(), 5u);
        EXPECT_EQ(contents.at("text.txt").size(), 16700u);
        EXPECT_EQ(contents.at("runs.bin").size(), 44850u);
        EXPECT_EQ(contents.at("empty.txt"), "");
        EXPECT_EQ(contents.at("sub/tool.sh"), "#!/bin/sh\necho tool\n");
        if (hasModeBits()) {
            EXPECT_EQ(fileMode(tmp / "out/sub/tool.sh") & 0777, 0755u);
        }
        if (utcTimes) {
            EXPECT_EQ(modifiedSeconds(tmp / "out/text.txt"), written);
        }
        if (first.empty())
            first = contents;
        EXPECT_TRUE(contents == first) << "differs from " << writers[0].first;
    }
}

namespace {

struct MethodCase {
    const char* label;
    std::uint16_t method;
};

std::ostream& operator<<(std::ostream& os, const MethodCase& c) { return os << c.label; }

const MethodCase kMethods[] = {
    {"Deflate64", kDeflate64Method}, {"Bzip2", kBzip2Method},
    {"Lzma", kLzmaMethod},           {"Xz", kXzMethod},
    {"Zstd", kZstdMethod},           {"OldZstd", kOldZstdMethod},
};

class ZorarchiverEachMethod : public ::testing::TestWithParam<MethodCase> {};

}  // namespace

// Several entries of one method in a row, large enough to need many pieces of input and
// output, and empty ones, all through one reader.
TEST_P(ZorarchiverEachMethod, ExtractsWholeAndChecked)
{
    const std::uint16_t method = GetParam().method;
    const std::string large = pseudoRandom(300000, 5) + std::string(2 << 20, 'z');
    TempFolder tmp;
    writeAll(tmp / "m.zip", methodZip({honestEntry("large.bin", method, large),
                                       honestEntry("empty.txt", method, ""),
                                       honestEntry("small.txt", method, "small\n")}));
    Capture capture;
    ASSERT_EQ(extractTo(tmp / "m.zip", tmp / "out"), 0) << capture.allErrors();
    EXPECT_TRUE(readAll(tmp / "out/large.bin") == large);
    EXPECT_EQ(readAll(tmp / "out/empty.txt"), "");
    EXPECT_EQ(readAll(tmp / "out/small.txt"), "small\n");

    std::vector<ZorArchEntry> entries;
    ASSERT_TRUE(listZipEntries((tmp / "m.zip").string().c_str(), entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].method, method);
    EXPECT_EQ(entries[0].refusal, "");
}

INSTANTIATE_TEST_SUITE_P(Methods, ZorarchiverEachMethod, ::testing::ValuesIn(kMethods),
                         [](const ::testing::TestParamInfo<MethodCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(ZorarchiverMethods, MethodsAreNamedAsTheyAre)
{
    const std::pair<std::uint16_t, const char*> names[] = {
        {0, "stored"}, {8, "deflate"}, {9, "deflate64"}, {12, "bzip2"}, {14, "lzma"},
        {20, "zstd"},  {93, "zstd"},   {95, "xz"},       {98, "ppmd"},  {42, "method 42"}};
    for (const auto& [method, name] : names)
        EXPECT_EQ(zorarchiverMethodName(method), name);
}

// Some LZMA writers end the stream with its marker without setting flag bit 1 to say so: the
// declared size ends it, and the marker after it is still read as part of the stream.
TEST(ZorarchiverMethods, LzmaWithAnUnflaggedEndMarkerExtracts)
{
    const std::string clear = pseudoRandom(3000, 2) + std::string(50000, 'm');
    MethodEntry entry = honestEntry("m.bin", kLzmaMethod, clear);
    entry.flags = 0;
    TempFolder tmp;
    writeAll(tmp / "m.zip", methodZip({entry}));
    Capture capture;
    ASSERT_EQ(extractTo(tmp / "m.zip", tmp / "out"), 0) << capture.allErrors();
    EXPECT_TRUE(readAll(tmp / "out/m.bin") == clear);
}

// What Deflate64 adds to deflate: a length of up to 65538 in code 285's 16 extra bits, and
// distances up to 64 KiB in codes 30 and 31. Deflate's own decoder would misread all three.
TEST(ZorarchiverMethods, Deflate64ReachesItsLongLengthsAndFarDistances)
{
    const std::string head = pseudoRandom(60000, 9);
    const std::vector<Deflate64Token> tokens = {
        {head, 65538, 60000},            // code 31, and code 285's largest length
        {"x", 258, 1},                   // 258 itself, which deflate gives code 285
        {"", 40000, 40001},              // code 30
        {"tail", 3, 65536},              // the farthest distance
        {std::string(300, 'q'), 0, 0}};  // literals after a match
    const std::string clear = expanded(tokens);
    TempFolder tmp;
    MethodEntry entry;
    entry.name = "far.bin";
    entry.method = kDeflate64Method;
    entry.stored = deflate64Of(tokens);
    entry.size = clear.size();
    entry.crc = crc32Of(clear, 0, clear.size());
    writeAll(tmp / "far.zip", methodZip({entry}));
    Capture capture;
    ASSERT_EQ(extractTo(tmp / "far.zip", tmp / "out"), 0) << capture.allErrors();
    EXPECT_TRUE(readAll(tmp / "out/far.bin") == clear);
}

// A distance past what has been written, one more than the window, or a block type that does
// not exist: each is damage, and the entry after it still extracts.
TEST(ZorarchiverMethods, Deflate64RefusesWhatTheFormatDoesNot)
{
    struct Bad {
        const char* label;
        std::string stored;
        std::string error;
    };
    std::string badType = deflate64Of({{"abc", 0, 0}});
    badType[0] = static_cast<char>((badType[0] & ~0x06) | 0x06);  // block type 3
    const Bad cases[] = {
        {"distance before the start", deflate64Of({{"ab", 3, 3}}), "a distance too far back"},
        {"block type 3", badType, "an invalid block type"},
        {"cut short", deflate64Of({{std::string(5000, 'c'), 0, 0}}).substr(0, 100), "truncated"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.label);
        TempFolder tmp;
        MethodEntry entry;
        entry.name = "bad.bin";
        entry.method = kDeflate64Method;
        entry.stored = bad.stored;
        entry.size = 5000;
        writeAll(tmp / "bad.zip",
                 methodZip({entry, honestEntry("fine.txt", kDeflate64Method, "fine")}));
        Capture capture;
        EXPECT_NE(extractTo(tmp / "bad.zip", tmp / "out"), 0);
        ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
        EXPECT_NE(capture.errors[0].find("entry 'bad.bin' is damaged or truncated: "),
                  std::string::npos)
            << capture.errors[0];
        EXPECT_NE(capture.errors[0].find(bad.error), std::string::npos) << capture.errors[0];
        EXPECT_EQ(listTree(tmp / "out"), std::vector<std::string>{"fine.txt"});
    }
}

// PPMd has no decoder here: the entry is refused with the method's name, the rest extracts.
TEST(ZorarchiverMethods, PpmdIsRefusedByName)
{
    TempFolder tmp;
    MethodEntry ppmd;
    ppmd.name = "p.txt";
    ppmd.method = kPpmdMethod;
    ppmd.stored = "\x08\x00\x00\x00 not decoded";
    ppmd.size = 100;
    writeAll(tmp / "p.zip", methodZip({ppmd, honestEntry("b.txt", kBzip2Method, "bzip2")}));
    Capture capture;
    EXPECT_NE(extractTo(tmp / "p.zip", tmp / "out"), 0);
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    EXPECT_NE(capture.errors[0].find(
                  "entry 'p.txt' cannot be extracted: it is compressed with ppmd, which "
                  "zorarchiver does not read"),
              std::string::npos)
        << capture.errors[0];
    EXPECT_EQ(contentsOf(tmp / "out"), (std::map<std::string, std::string>{{"b.txt", "bzip2"}}));
}
