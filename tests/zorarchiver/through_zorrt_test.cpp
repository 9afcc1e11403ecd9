// Extraction through the real libzorrt: from a stream it gives the same tree as by path.
#include "zip_fixture.h"

#include <zorrt.h>

#include <gtest/gtest.h>

#include <fstream>

using namespace zortest;

TEST(ZorarchiverThroughZorrt, StreamAndPathGiveTheSameTree)
{
    TempFolder tmp;
    writeZip(tmp / "pack.zor", {folder("docs/"), file("docs/a.txt", "alpha\r\n"),
                                file("b.bin", pseudoRandom(100000, 3)), folder("empty/")});
    Capture capture;
    const std::string archive = (tmp / "pack.zor").string();

    ASSERT_TRUE(zorrtExtractZor(archive.c_str(), (tmp / "by-path").string().c_str()));
    std::ifstream stream(archive, std::ios::binary);
    ASSERT_TRUE(zorrtExtractZor(&stream, (tmp / "by-stream").string().c_str()));
    ASSERT_TRUE(zorrtExtractZor(archive.c_str()));  // beside the archive, into pack/

    const std::vector<std::string> tree = listTree(tmp / "by-path");
    EXPECT_EQ(tree, (std::vector<std::string>{"b.bin", "docs/", "docs/a.txt", "empty/"}));
    EXPECT_EQ(listTree(tmp / "by-stream"), tree);
    EXPECT_EQ(listTree(tmp / "pack"), tree);
    EXPECT_EQ(readAll(tmp / "by-stream/b.bin"), pseudoRandom(100000, 3));
    EXPECT_TRUE(capture.errors.empty()) << capture.allErrors();
}

TEST(ZorarchiverThroughZorrt, RefusalReachesTheHandlerInstalledThroughZorrt)
{
    TempFolder tmp;
    writeZip(tmp / "evil.zip", {file("../evil.txt", "x")});
    std::vector<std::string> errors;
    set_zorrt_error_handler([&errors](const char* text) {
        errors.emplace_back(text);
        return 0;
    });
    std::ifstream stream((tmp / "evil.zip").string(), std::ios::binary);
    EXPECT_FALSE(zorrtExtractZor(&stream, (tmp / "dest").string().c_str()));
    set_zorrt_error_handler(ZorHandler());
    EXPECT_FALSE(fs::exists(tmp / "evil.txt"));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("../evil.txt"), std::string::npos) << errors.front();
}
