// An extraction killed at any moment leaves each final name absent or complete, a replaced
// file intact, and at most one hidden name of ours per thread (where the system has no unnamed
// files, a kill between making the hidden file ours to keep and naming it can leave it), which
// the next extraction into the destination removes.
#include "test_platform.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

using namespace zortest;

namespace {

const char kOld[] = "OLD CONTENT, KNOWN";

// When each extraction is killed, from at once to well into the writing of the file.
const int kKillDelaysMicros[] = {0, 500, 2000, 5000, 10000, 20000, 40000, 80000, 160000};

// The threads an extraction here may use: ZORARCHIVER_THREADS, else one for this small archive.
std::size_t threadsHere()
{
    const char* value = std::getenv("ZORARCHIVER_THREADS");
    return value != nullptr && std::atoi(value) > 0 ? static_cast<std::size_t>(std::atoi(value))
                                                    : 1;
}

bool isHiddenNameOfOurs(const std::string& name)
{
    const std::string prefix = ".zorarchiver-";
    const std::string suffix = ".part";
    return name.size() > prefix.size() + suffix.size() &&
           name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct InterruptCase {
    const char* label;
    bool replacing;  // big.bin is there before the extraction
};

std::ostream& operator<<(std::ostream& os, const InterruptCase& c) { return os << c.label; }

class ZorarchiverInterrupt : public ::testing::TestWithParam<InterruptCase> {};

}  // namespace

TEST_P(ZorarchiverInterrupt, KilledExtractionLeavesNoPartialFile)
{
    TempFolder tmp;
    const std::string data = pseudoRandom(48 << 20, 5);
    const fs::path zip = tmp / "big.zip";
    writeZip(zip, {file("big.bin", data)});

    int killed = 0, interrupted = 0;
    for (const int micros : kKillDelaysMicros) {
        SCOPED_TRACE("killed after " + std::to_string(micros) + " us");
        const fs::path dest = tmp / ("dest" + std::to_string(micros));
        fs::create_directories(dest);
        if (GetParam().replacing)
            writeAll(dest / "big.bin", kOld);
        killed += extractKilledAfter(zip, dest, std::chrono::microseconds(micros));

        std::size_t hidden = 0;
        for (const std::string& name : listTree(dest)) {
            if (isHiddenNameOfOurs(name))
                ++hidden;
            else
                EXPECT_EQ(name, "big.bin");  // nothing temporary of another kind
        }
        EXPECT_LE(hidden, threadsHere());
        if (!fs::exists(dest / "big.bin")) {
            EXPECT_FALSE(GetParam().replacing) << "the replaced file is gone";
            ++interrupted;
            continue;
        }
        const std::string found = readAll(dest / "big.bin");
        if (GetParam().replacing && found == kOld) {
            ++interrupted;
            continue;
        }
        EXPECT_TRUE(found == data) << "a partial file of " << found.size() << " bytes";
    }
    // The next extraction into each destination removes what a killed one left hidden.
    for (const int micros : kKillDelaysMicros) {
        const fs::path dest = tmp / ("dest" + std::to_string(micros));
        std::unique_ptr<ZorArchReader> reader(getZipReader());
        Capture capture;
        EXPECT_EQ(reader->extractTo(zip.string().c_str(), dest.string().c_str()), 0);
        EXPECT_EQ(listTree(dest), std::vector<std::string>{"big.bin"}) << micros << " us";
    }
    // Otherwise every kill came too late, and nothing was tested.
    EXPECT_GT(killed, 0);
    EXPECT_GT(interrupted, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZorarchiverInterrupt,
                         ::testing::Values(InterruptCase{"NewFile", false},
                                           InterruptCase{"ReplacedFile", true}),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) {
                             return std::string(info.param.label);
                         });
