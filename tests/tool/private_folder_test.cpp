// Each run's private folder in TMPDIR is named after its process: a later run removes the
// folders of runs that were killed, and never one in use or one that is not such a folder.
#include "child_process.h"
#include "file_checks.h"
#include "tool_runner.h"

#include <algorithm>
#include <regex>

namespace tool_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using PrivateFolders = ToolTest;

// The private folders in folder (zorrt-PID-XXXXXX), sorted.
std::vector<std::string> privateFoldersIn(const fs::path& folder)
{
    static const std::regex shape("zorrt-[1-9][0-9]*-[A-Za-z0-9]{6}");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (std::regex_match(entry.path().filename().string(), shape) && entry.is_directory() &&
            !entry.is_symlink())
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

    // Beside it, with the killed run's process: one more folder it could have left, one held in
    // use (the process id can mislead), and names that are no private folders; and one folder
    // of a process that runs (this test's).
    const std::string stem = killed.substr(0, killed.rfind('-') + 1);
    const std::string pid = stem.substr(6, stem.size() - 7);
    fs::create_directories(tmp / (stem + "Left01") / "inside");
    writeFile(tmp / (stem + "Left01") / "inside" / "file", "left behind");
    fs::create_directory(tmp / (stem + "Held01"));
    const FolderInUse held(tmp / (stem + "Held01"));
    const std::string running = "zorrt-" + std::to_string(testProcessId()) + "-Alive1";
    const std::vector<std::string> kept{running,
                                        stem + "short",
                                        stem + "longer7",
                                        stem + "dot.de",
                                        "zorrt-0" + pid + "-Zero01",
                                        "zorrt-" + pid + "Abcdef"};
    for (const std::string& name : kept)
        fs::create_directory(tmp / name);
    writeFile(tmp / (stem + "File01"), "a file, not a folder");
    fs::create_directory(path("target"));
    writeFile(path("target") / "kept", "kept");
    std::error_code noLinks;
    fs::create_directory_symlink(path("target"), tmp / (stem + "Link01"), noLinks);

    // Any command does it; only --help and --version start without the cleanup, for speed.
    EXPECT_EQ(run({"keygen", "next.key"}).status, 0);
    EXPECT_FALSE(fs::exists(tmp / killed));
    EXPECT_FALSE(fs::exists(tmp / (stem + "Left01")));
    if (held.held()) {
        EXPECT_TRUE(fs::is_directory(tmp / (stem + "Held01")));
    }
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::is_directory(tmp / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(tmp / (stem + "File01")));
    if (!noLinks) {
        EXPECT_TRUE(fs::is_symlink(tmp / (stem + "Link01")));
    }
    EXPECT_EQ(readFile(path("target") / "kept"), "kept");
    // The run removed its own folder too: only the planted ones are left.
    std::vector<std::string> planted{running};
    if (held.held())
        planted.push_back(stem + "Held01");
    std::sort(planted.begin(), planted.end());
    EXPECT_EQ(privateFoldersIn(tmp), planted);
}

}  // namespace tool_test
