// zorrt --version names the tool and every library as it is loaded, so a bug report carries
// the versions that really ran, even when a library was swapped in.
#include "library_naming.h"
#include "tool_runner.h"

#include <sstream>

namespace tool_test {
namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

using Version = ToolTest;

TEST_F(Version, NamesTheToolItsLibrariesAndTheirs)
{
    const ToolResult result = run({"--version"});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 7u) << result.out;
    EXPECT_EQ(lines[0], "zorrt 1.0.0");
    const char* libraries[] = {"libzorrt", "libvq", "libzorrtcrypto", "libzorarchiver"};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string& line = lines[i + 1];
        const std::string expected = std::string(libraries[i]) + " " + shownLibraryVersion() + " (";
        EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
        // The file actually loaded, by its full path.
        const std::string file = libraryFileName(libraries[i]) + ")";
        ASSERT_GT(line.size(), expected.size() + file.size()) << line;
        EXPECT_EQ(line.substr(line.size() - file.size()), file) << line;
        EXPECT_TRUE(std::filesystem::path(line.substr(expected.size())).is_absolute()) << line;
        const char separator = line[line.size() - file.size() - 1];
        EXPECT_TRUE(separator == '/' || separator == '\\') << line;
    }
    EXPECT_EQ(lines[5].rfind("libarchive 3.", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6].rfind("libgcrypt 1.", 0), 0u) << lines[6];
}

TEST_F(Version, ShowsASwappedInLibraryAsLoaded)
{
    if (!librariesSwapByEnvironment())
        GTEST_SKIP() << "a DLL beside the program is loaded before any other, whatever the "
                        "environment says";
    std::filesystem::create_directory(path("swap"));
    std::filesystem::copy_file(VQ_LIBRARY_PATH, path("swap/libvq.so.1.7.3"));
    std::filesystem::create_symlink("libvq.so.1.7.3", path("swap/libvq.so.1"));
    const ToolResult result = run({"--version"}, "", {{"LD_LIBRARY_PATH", path("swap").string()}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("\nlibvq 1.7.3 (" + path("swap/libvq.so.1.7.3").string() + ")\n"),
              std::string::npos)
        << result.out;
}

}  // namespace
}  // namespace tool_test
