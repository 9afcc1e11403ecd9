// Each run's private folder in TMPDIR is named after its process: a later run removes the
// folders of runs that were killed, and never one in use or one that is not such a folder.
#include "file_access.h"
#include "tool_runner.h"

#include <algorithm>
#include <regex>

namespace tool_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using PrivateFolders = ToolTest;

// The private folders in folder: zorrt-PID-XXXXXX.
std::vector<std::string> privateFoldersIn(const fs::path& folder)
{
    static const std::regex shape("zorrt-[1-9][0-9]*-[A-Za-z0-9]{6}");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (std::regex_match(entry.path().filename().string(), shape) && entry.is_directory())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(PrivateFolders, AKilledRunsFolderGoesWithTheNextRunAndNoOtherDoes)
{
    const fs::path tmp = path(".tmp");
    std::string killed;
    {
        RunningTool tool = start({"read", "-"}, Input{"", true});  // waits for its input
        ASSERT_TRUE(waitUntil([&] { return privateFoldersIn(tmp).size() == 1; }, 20s));
        killed = privateFoldersIn(tmp)[0];
    }  // killed, with no chance to clean up
    ASSERT_TRUE(fs::is_directory(tmp / killed)) << "a killed run leaves its folder";
    RunningTool living = start({"read", "-"}, Input{"", true});
    ASSERT_TRUE(waitUntil([&] { return privateFoldersIn(tmp).size() == 2; }, 20s));
    std::string live;
    for (const std::string& name : privateFoldersIn(tmp))
        if (name != killed)
            live = name;

    // Beside them, with the killed run's process: one more folder it could have left, one held
    // in use (the process id can mislead), and names that are not private folders.
    const std::string stem = killed.substr(0, killed.rfind('-') + 1);
    const std::string pid = stem.substr(6, stem.size() - 7);
    fs::create_directories(tmp / (stem + "Left01") / "inside");
    writeFile(tmp / (stem + "Left01") / "inside" / "file", "left behind");
    fs::create_directory(tmp / (stem + "Held01"));
    const FolderInUse held(tmp / (stem + "Held01"));
    const std::vector<std::string> others{stem + "short", stem + "longer7", stem + "dot.de",
                                          "zorrt-0" + pid + "-Zero01", "zorrt-" + pid + "Abcdef"};
    for (const std::string& name : others)
        fs::create_directory(tmp / name);
    writeFile(tmp / (stem + "File01"), "a file, not a folder");
    fs::create_directory(path("target"));
    writeFile(path("target") / "kept", "kept");
    std::error_code noLinks;
    fs::create_directory_symlink(path("target"), tmp / (stem + "Link01"), noLinks);

    EXPECT_EQ(run({"--version"}).status, 0);
    EXPECT_FALSE(fs::exists(tmp / killed));
    EXPECT_FALSE(fs::exists(tmp / (stem + "Left01")));
    EXPECT_TRUE(fs::is_directory(tmp / live)) << "the folder of a run still going";
    if (held.held()) {
        EXPECT_TRUE(fs::is_directory(tmp / (stem + "Held01")));
    }
    for (const std::string& name : others)
        EXPECT_TRUE(fs::is_directory(tmp / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(tmp / (stem + "File01")));
    if (!noLinks) {
        EXPECT_TRUE(fs::is_symlink(tmp / (stem + "Link01")));
    }
    EXPECT_EQ(readFile(path("target") / "kept"), "kept");

    living.closeInput();
    living.wait();
    EXPECT_FALSE(fs::exists(tmp / live)) << "a run removes its own folder";
}

}  // namespace tool_test
