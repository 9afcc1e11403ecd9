// An extraction killed at any moment leaves each final name absent or complete, a replaced
// file intact, and nothing hidden or temporary in the destination.
#include "test_platform.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace zortest;

namespace {

const char kOld[] = "OLD CONTENT, KNOWN";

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
    for (const int micros : {0, 500, 2000, 5000, 10000, 20000, 40000, 80000, 160000}) {
        SCOPED_TRACE("killed after " + std::to_string(micros) + " us");
        const fs::path dest = tmp / ("dest" + std::to_string(micros));
        fs::create_directories(dest);
        if (GetParam().replacing)
            writeAll(dest / "big.bin", kOld);
        killed += extractKilledAfter(zip, dest, std::chrono::microseconds(micros));

        const std::vector<std::string> tree = listTree(dest);
        EXPECT_LE(tree.size(), 1u);
        for (const std::string& name : tree)
            EXPECT_EQ(name, "big.bin");  // nothing hidden, nothing temporary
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
