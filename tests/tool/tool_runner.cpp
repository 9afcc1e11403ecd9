/*
 * Starts programs as child processes inside the test's own folder, with a controlled environment,
 * and hands back what they did. Most entry points put the tool's path in front of the arguments,
 * while runProgram takes the program from its caller; launchOf then turns the argument list into a
 * Launch. All of them share the folder and its .tmp subfolder, which the constructor creates and
 * which each child gets as TMPDIR unless the test overrides it. RunningTool wraps a child that is
 * still running, and encodeFile is itself built on run.
 */
#include "tool_runner.h"

#include <algorithm>
#include <thread>

namespace tool_test {
namespace {

bool isInherited(const std::string& entry)
{
    // Entries have the form NAME=value, so a prefix ending in "=" matches one exact name, while
    // "LC_" drops the whole family. "LANG=" does not match "LANGUAGE=de", hence the separate
    // prefix.
    for (const char* dropped :
         {"LANG=", "LANGUAGE=", "LC_", "ZORRT_KEY_FILE=", "ZORRT_PASSWORD_FILE=", "TMPDIR="})
        if (entry.compare(0, std::char_traits<char>::length(dropped), dropped) == 0)
            return false;
    return true;
}

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& extra,
                                          const std::filesystem::path& temporaryFolder)
{
    std::map<std::string, std::string> chosen{{"LC_ALL", "C"},
                                              {"TMPDIR", temporaryFolder.string()}};
    // Assignment rather than insertion lets a test replace the default LC_ALL or TMPDIR.
    for (const auto& [name, value] : extra)
        chosen[name] = value;
    std::vector<std::string> result;
    for (const std::string& entry : currentEnvironment())
        if (isInherited(entry))
            result.push_back(entry);
    for (const auto& [name, value] : chosen)
        result.push_back(name + "=" + value);
    return result;
}

}  // namespace

ToolTest::ToolTest() : folder_(temporary_.path())
{
    // Must exist before the first launch, and leftoverTemporaryFiles would throw without it.
    std::filesystem::create_directory(folder_ / ".tmp");
}

ToolTest::~ToolTest() = default;

Launch ToolTest::launchOf(std::vector<std::string> argv, const std::string& stdinFile,
                          const std::map<std::string, std::string>& environment) const
{
    Launch launch;
    launch.folder = folder_;
    launch.argv = std::move(argv);
    launch.environment = childEnvironment(environment, folder_ / ".tmp");
    launch.stdinFile = stdinFile;
    return launch;
}

ToolResult ToolTest::run(const std::vector<std::string>& args, const std::string& stdinFile,
                         const std::map<std::string, std::string>& environment) const
{
    std::vector<std::string> argv{toolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return ChildProcess(launchOf(argv, stdinFile, environment)).wait();
}

RunningTool ToolTest::start(const std::vector<std::string>& args, Input input) const
{
    std::vector<std::string> argv{toolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    Launch launch = launchOf(argv, input.file, {});
    // launchOf knows only about a file, so the pipe is requested afterwards.
    launch.pipedInput = input.piped;
    return RunningTool(launch);
}

RunningTool::RunningTool(const Launch& launch) : child_(std::make_unique<ChildProcess>(launch)) {}

bool RunningTool::feed(const std::string& bytes) { return child_->feed(bytes); }

void RunningTool::closeInput() { child_->closeInput(); }

void RunningTool::signal(int number) { child_->signal(number); }

bool RunningTool::interrupt() { return child_->interrupt(); }

ToolResult RunningTool::wait() { return child_->wait(); }

bool RunningTool::waitFor(std::chrono::milliseconds limit, ToolResult& result)
{
    // A tool that reads its input to the end could not finish while the pipe stays open, so this
    // comes before the polling.
    closeInput();
    const bool ended = waitUntil([&] { return child_->hasEnded(); }, limit);
    // On a timeout result stays unchanged and the child keeps running.
    if (ended)
        result = wait();
    return ended;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so it runs at least once even with a limit of
    // zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

ToolResult ToolTest::runOnTerminal(const std::vector<std::string>& args, const std::string& input,
                                   std::chrono::milliseconds pause, int interrupt) const
{
    std::vector<std::string> argv{toolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runOnPseudoTerminal(launchOf(argv, "", {}), input, pause, interrupt);
}

bool ToolTest::runOnConsole(const std::vector<std::string>& args, std::string& screen,
                            std::vector<std::string>* seen) const
{
    std::vector<std::string> argv{toolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Needs the qualifier: inside the class the plain name finds the member, not the namespace's
    // function.
    return tool_test::runOnConsole(launchOf(argv, "", {}), screen, seen);
}

ToolResult ToolTest::runProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& environment) const
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return ChildProcess(launchOf(argv, "", environment)).wait();
}

void ToolTest::encodeFile(const std::string& name, const std::string& clear)
{
    writeFile(path(name + ".clear"), clear);
    // One key serves all files of a test, so those encoded earlier stay readable. A failed ASSERT
    // here returns only from this helper; the calling test goes on.
    if (!std::filesystem::exists(path("key"))) {
        ASSERT_EQ(run({"keygen", "key"}).status, 0);
    }
    const ToolResult encoded = run({"encode", name + ".clear", "-o", name, "--key-file", "key"});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    std::filesystem::remove(path(name + ".clear"));
}

std::vector<std::string> ToolTest::tree(const std::string& dir) const
{
    std::vector<std::string> names;
    const auto root = folder_ / dir;
    // The iterator does not descend into linked folders, and symlink_status looks at the link
    // itself, so a link to a folder gets no "/".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        names.push_back(entry.path().lexically_relative(root).generic_string() +
                        (is_directory(entry.symlink_status()) ? "/" : ""));
    // Directory order is unspecified; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ToolTest::leftoverTemporaryFiles() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / ".tmp"))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace tool_test
