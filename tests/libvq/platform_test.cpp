// libvq's platform calls, compiled into the test: what the exported functions cannot show.
#include "platform.h"
#include "file_checks.h"
#include "temporary_folder.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string.
std::string contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(CreatePrivateFile, NeverReusesAnExistingFile)
{
    testing_support::TemporaryFolder folder;
    // The content lets the test tell a file left alone from one that was emptied or replaced.
    const std::string path = folder.write("taken", "kept as found");
    EXPECT_EQ(vq::createPrivateFile(path), vq::CreateResult::Exists);
    EXPECT_EQ(contents(path), "kept as found");
}

// The target is never created, so the link points at nothing. Following it would create the
// target, which the last check would notice.
TEST(CreatePrivateFile, NeverFollowsALink)
{
    testing_support::TemporaryFolder folder;
    const std::string target = folder.path("target");
    const std::string link = folder.path("link");
    if (!testing_support::makeSymbolicLink(target, link))
        GTEST_SKIP() << "this user cannot make symbolic links here";
    EXPECT_EQ(vq::createPrivateFile(link), vq::CreateResult::Exists);
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
}

TEST(CreatePrivateFile, MakesAnEmptyPrivateFile)
{
    testing_support::TemporaryFolder folder;
    const std::string path = folder.path("new");
    ASSERT_EQ(vq::createPrivateFile(path), vq::CreateResult::Created);
    EXPECT_EQ(fs::file_size(path), 0u);
    // An empty string means that no problem was found.
    EXPECT_EQ(testing_support::privateFileProblem(path), "");
}

TEST(TemporaryDirectory, EndsInExactlyOneSeparator)
{
    testing_support::TemporaryFolder folder;
    const std::string directory = folder.path().string();
    const std::string separators = libvq_test::separators();
    // Tries the folder's path bare and with a separator already added. A path of 10 characters
    // must give a result of 11 in both cases.
    for (const std::string& given : {directory, directory + separators.back()}) {
        libvq_test::setEnvironment("TMPDIR", given.c_str());
        const std::string result = vq::temporaryDirectory();
        EXPECT_EQ(result.size(), directory.size() + 1) << result;
        // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
        EXPECT_EQ(result.rfind(directory, 0), 0u) << result;
        EXPECT_NE(separators.find(result.back()), std::string::npos) << result;
    }
    libvq_test::setEnvironment("TMPDIR", nullptr);
}

}  // namespace
