// Before any handler is installed, messages are discarded and results are unchanged. A
// process of its own, so that no other test has installed a handler first.
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zortest;

TEST(ZorarchiverNoHandler, MessagesAreDiscardedAndResultsStand)
{
    TempFolder tmp;
    writeAll(tmp / "g.zip", "garbage");
    writeZip(tmp / "ok.zip", {file("../evil", "x"), file("f", "f")});
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    EXPECT_NE(reader->extractTo((tmp / "g.zip").string().c_str(), (tmp / "d1").string().c_str()),
              0);
    EXPECT_NE(reader->extractTo((tmp / "ok.zip").string().c_str(), (tmp / "d2").string().c_str()),
              0);
    EXPECT_EQ(readAll(tmp / "d2/f"), "f");
    EXPECT_FALSE(fs::exists(tmp / "evil"));
}
