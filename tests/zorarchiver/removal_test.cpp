// A program ending on a signal calls zorarchiverRemoveTemporaries(): whatever an extraction in
// progress holds under a hidden name in its destination is removed, and nothing more is made.
#include "zip_fixture.h"

#include <zorarchiver/formats/zip/zip_reader.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace zortest;

namespace {

bool holdsHiddenName(const fs::path& folder)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().rfind(".zorarchiver-", 0) == 0)
            return true;
    return false;
}

TEST(ZorarchiverRemoval, HiddenFilesOfAnExtractionInProgressAreRemoved)
{
    TempFolder tmp;
    const fs::path zip = tmp / "big.zip";
    const fs::path dest = tmp / "dest";
    writeZip(zip, {file("big.bin", std::string(256u << 20, '\0'))}, "zip:compression=deflate");

    // Without unnamed files, the entry is written under a hidden name for as long as it takes.
    zorarchiver::DestinationOptions options;
    options.unnamedFiles = false;
    std::unique_ptr<ZorArchReader> reader(zorarchiver::makeZipReader(options));
    Capture capture;
    std::atomic<bool> sawHiddenName(false);
    std::thread interrupter([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!holdsHiddenName(dest) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        sawHiddenName = holdsHiddenName(dest);
        zorarchiverRemoveTemporaries();
    });
    const int result = reader->extractTo(zip.string().c_str(), dest.string().c_str());
    interrupter.join();

    ASSERT_TRUE(sawHiddenName) << "the extraction ended before its hidden file was seen";
    EXPECT_NE(result, 0);
    EXPECT_EQ(listTree(dest), std::vector<std::string>{});
    EXPECT_NE(capture.allErrors().find("big.bin"), std::string::npos) << capture.allErrors();

    // Later extractions make no hidden names either: they fail instead.
    writeZip(tmp / "small.zip", {file("small.txt", "small")});
    EXPECT_NE(reader->extractTo((tmp / "small.zip").string().c_str(), dest.string().c_str()), 0);
    EXPECT_EQ(listTree(dest), std::vector<std::string>{});
}

}  // namespace
