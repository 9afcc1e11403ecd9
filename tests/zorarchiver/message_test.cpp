// Names from the archive reach the handlers with control characters escaped, so that no name
// can forge a line or talk to the terminal; the bytes on disk stay the archive's.
#include "test_platform.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zortest;

TEST(ZorarchiverMessages, NamesAndTargetsAreEscapedOnBothHandlers)
{
    if (windowsNames())
        GTEST_SKIP() << "Windows refuses these names and links; windows_names_test escapes there";
    TempFolder tmp;
    const fs::path zip = tmp / "names.zip";
    writeZip(zip, {file("a\nforged: line.txt", "a"), file("../\x1b[31mred", "x"),
                   symbolicLink("l\tk", "/etc/\x1b]0;title\x07"), symbolicLink("ok", "a\rb")});
    Capture capture;
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    EXPECT_NE(reader->extractTo(zip.string().c_str(), (tmp / "dest").string().c_str()), 0);

    EXPECT_EQ(capture.output,
              (std::vector<std::string>{"  inflating: a\\nforged: line.txt\n",
                                        "    linking: ok -> a\\rb\n",
                                        "2 entries, 1 byte; incomplete: 2 errors\n"}));
    const std::string prefix = "zorarchiver: " + zip.string() + ": ";
    EXPECT_EQ(capture.errors,
              (std::vector<std::string>{
                  prefix + "entry '../\\x1b[31mred' refused: it leaves the destination (a '..' "
                           "component)\n",
                  prefix + "entry 'l\\tk' refused: its link target '/etc/\\x1b]0;title\\x07' is "
                           "absolute\n"}));
    EXPECT_EQ(readAll(tmp / "dest/a\nforged: line.txt"), "a");
    EXPECT_EQ(fs::read_symlink(tmp / "dest/ok"), "a\rb");
}
