// One large deflated entry, which extraction decodes on several threads where the cores allow:
// the same file, lines and result as on one thread, whole or damaged.
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace zortest;

namespace {

struct Result {
    int status = -1;
    std::vector<std::string> output;
    std::vector<std::string> errors;
    std::string large;  // the large file's bytes, when there is one
};

Result extractWith(const char* threads, const fs::path& zip, const fs::path& destination)
{
    ThreadsScope scope(threads);
    Capture capture;
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    Result result;
    result.status = reader->extractTo(zip.string().c_str(), destination.string().c_str());
    result.output = capture.output;
    result.errors = capture.errors;
    if (fs::exists(destination / "large.txt"))
        result.large = readAll(destination / "large.txt");
    return result;
}

// Text of hex digits: it deflates to about half, as the parallel decoder is used for.
std::string hexText(std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    const std::string noise = pseudoRandom(size / 2, 41);
    std::string text;
    text.reserve(size);
    for (const char byte : noise) {
        text.push_back(digits[static_cast<unsigned char>(byte) >> 4]);
        text.push_back(digits[byte & 15]);
        if (text.size() % 101 == 100)
            text.push_back('\n');
    }
    return text;
}

TEST(ZorarchiverLargeEntry, ExtractsAlikeOnOneThreadAndOnMany)
{
    TempFolder tmp;
    const std::string large = hexText(24 << 20);
    writeZip(tmp / "large.zip", {file("large.txt", large), file("small.txt", "after it")});
    std::string bytes = readAll(tmp / "large.zip");
    // The large entry comes first; damage in the middle of its data.
    const auto get16 = [&bytes](std::size_t at) {
        return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                           << 8;
    };
    const std::size_t dataAt = 30 + get16(26) + get16(28);
    for (std::size_t i = 0; i < 4096; ++i)
        bytes[dataAt + (8 << 20) + i] = static_cast<char>(0xff);
    writeAll(tmp / "damaged.zip", bytes);

    for (const char* zip : {"large.zip", "damaged.zip"}) {
        SCOPED_TRACE(zip);
        const Result one = extractWith("1", tmp / zip, tmp / (std::string(zip) + ".1"));
        const Result many = extractWith("8", tmp / zip, tmp / (std::string(zip) + ".8"));
        EXPECT_EQ(many.status, one.status);
        EXPECT_EQ(many.output, one.output);
        EXPECT_EQ(many.errors, one.errors);
        EXPECT_TRUE(many.large == one.large);
        if (std::string(zip) == "large.zip") {
            EXPECT_EQ(one.status, 0);
            EXPECT_TRUE(one.large == large);
        } else {
            EXPECT_NE(one.status, 0);
            ASSERT_FALSE(one.errors.empty());
        }
    }
}

}  // namespace
