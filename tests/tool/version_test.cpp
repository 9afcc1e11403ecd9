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
    ASSERT_EQ(lines.size(), 10u) << result.out;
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
    // Then the decoders zorarchiver runs on and libgcrypt, once, each with a version.
    const bool isal = lines[5].rfind("isa-l 2.", 0) == 0;
    EXPECT_TRUE(isal || lines[5].rfind("zlib 1.", 0) == 0) << lines[5];
    const char* decoders[] = {"libbz2 1.", "liblzma 5.", "libzstd 1.", "libgcrypt 1."};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i + 6].rfind(decoders[i], 0), 0u) << lines[i + 6];
    EXPECT_EQ(result.out.find("libarchive"), std::string::npos) << result.out;
}

TEST_F(Version, ShowsASwappedInLibraryAsLoaded)
{
    std::filesystem::create_directory(path("swap"));
    const SwappedLibrary swapped = swapInLibvq(path("swap"), toolPath(), VQ_LIBRARY_PATH);
    const ToolResult result = runProgram(swapped.program, {"--version"}, swapped.environment);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 10u) << result.out;
    EXPECT_EQ(lines[2].rfind(swapped.shownAs + " (", 0), 0u) << lines[2];
    // The copy, by its real path (which may spell the test's folder differently).
    ASSERT_EQ(lines[2].back(), ')') << lines[2];
    const std::filesystem::path shown =
        lines[2].substr(swapped.shownAs.size() + 2, lines[2].size() - swapped.shownAs.size() - 3);
    EXPECT_TRUE(std::filesystem::equivalent(shown, swapped.file)) << lines[2];
}

}  // namespace
}  // namespace tool_test
