// Large outputs ask for huge pages before they are filled, and still hold the right bytes.
#include "support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace zorrtcrypto_test;

namespace {

// The VmFlags of the mapping that holds address, from /proc/self/smaps; empty when none does.
std::string mappingFlags(const void* address)
{
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long begin = 0;
        unsigned long end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && dash == '-' &&
            line.find(':') > line.find(' ')) {
            inside = begin <= at && at < end;
            continue;
        }
        if (inside && line.compare(0, 8, "VmFlags:") == 0)
            return line.substr(8) + " ";
    }
    return std::string();
}

bool hugePagesOnRequest()
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(mode, text);
    return text.find("[madvise]") != std::string::npos ||
           text.find("[always]") != std::string::npos;
}

TEST(LargeBuffer, EncodedAndDecodedOutputsAskForHugePages)
{
    if (!hugePagesOnRequest())
        GTEST_SKIP() << "no transparent huge pages on request on this system";
    CapturedMessages messages;
    ContextPtr context = contextFor(testKey(3));
    ASSERT_TRUE(context);
    const Bytes clear = clearText(12 * 1024 * 1024 + 5);

    ZorByteArray encoded;
    ASSERT_TRUE(zorrtcryptoEncode(*context, clear.data(), clear.size(), encoded));
    // The middle of the buffer lies in its 2 MiB-aligned interior whatever its start.
    EXPECT_NE(mappingFlags(encoded.getData() + encoded.getSize() / 2).find(" hg "),
              std::string::npos);

    TransformPtr transform(getClearTransform(context.get(), 0));
    ZorByteArray decoded;
    NoteOwner note;
    ASSERT_TRUE(transform->apply(&encoded, &decoded, &note.note));
    EXPECT_NE(mappingFlags(decoded.getData() + decoded.getSize() / 2).find(" hg "),
              std::string::npos);
    EXPECT_TRUE(toBytes(decoded) == clear);
    EXPECT_EQ(messages.all(), "");
}

}  // namespace
