#include "tool_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tool_test {
namespace {

bool isInherited(const std::string& entry)
{
    for (const char* dropped : {"LANG=", "LANGUAGE=", "LC_", "ZORRT_KEY_FILE=", "TMPDIR="})
        if (entry.compare(0, std::char_traits<char>::length(dropped), dropped) == 0)
            return false;
    return true;
}

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& extra,
                                          const std::filesystem::path& temporaryFolder)
{
    std::map<std::string, std::string> chosen{{"LC_ALL", "C"},
                                              {"TMPDIR", temporaryFolder.string()}};
    for (const auto& [name, value] : extra)
        chosen[name] = value;
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (isInherited(*entry))
            result.emplace_back(*entry);
    for (const auto& [name, value] : chosen)
        result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Spawn bookkeeping whose release must not depend on how the test leaves.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

const char kCapturedOut[] = ".captured-stdout";
const char kCapturedErr[] = ".captured-stderr";

// Starts argv in folder with standard input from stdinFile (a name in folder; empty:
// /dev/null) or, when inputPipe is not negative, from that descriptor.
pid_t spawnIn(const std::filesystem::path& folder, std::vector<std::string> argv,
              const std::string& stdinFile, int inputPipe, std::vector<std::string> environment)
{
    FileActions actions;
    const std::string input = stdinFile.empty() ? "/dev/null" : (folder / stdinFile).string();
    if (inputPipe >= 0)
        posix_spawn_file_actions_adddup2(actions.get(), inputPipe, 0);
    else
        posix_spawn_file_actions_addopen(actions.get(), 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), 1, (folder / kCapturedOut).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(actions.get(), 2, (folder / kCapturedErr).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str());

    std::vector<char*> argPointers = pointersTo(argv);
    std::vector<char*> envPointers = pointersTo(environment);
    pid_t child = 0;
    if (posix_spawn(&child, argPointers[0], actions.get(), nullptr, argPointers.data(),
                    envPointers.data()) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return child;
}

ToolResult reap(const std::filesystem::path& folder, pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for the child");
    ToolResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = readFile(folder / kCapturedOut);
    result.err = readFile(folder / kCapturedErr);
    std::filesystem::remove(folder / kCapturedOut);
    std::filesystem::remove(folder / kCapturedErr);
    return result;
}

ToolResult spawnAndWait(const std::filesystem::path& folder, std::vector<std::string> argv,
                        const std::string& stdinFile, std::vector<std::string> environment)
{
    return reap(folder, spawnIn(folder, std::move(argv), stdinFile, -1, std::move(environment)));
}

}  // namespace

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

ToolTest::ToolTest()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tool_test.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder");
    folder_ = pattern;
    std::filesystem::create_directory(folder_ / ".tmp");
}

ToolTest::~ToolTest() { std::filesystem::remove_all(folder_); }

ToolResult ToolTest::run(const std::vector<std::string>& args, const std::string& stdinFile,
                         const std::map<std::string, std::string>& environment) const
{
    std::vector<std::string> argv{ZORRT_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawnAndWait(folder_, argv, stdinFile, childEnvironment(environment, folder_ / ".tmp"));
}

RunningTool ToolTest::start(const std::vector<std::string>& args, Input input) const
{
    std::vector<std::string> argv{ZORRT_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    int ends[2] = {-1, -1};
    if (input.piped && pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    pid_t child = -1;
    try {
        child = spawnIn(folder_, argv, input.file, ends[0], childEnvironment({}, folder_ / ".tmp"));
    } catch (...) {
        if (input.piped) {
            close(ends[0]);
            close(ends[1]);
        }
        throw;
    }
    if (input.piped)
        close(ends[0]);
    return RunningTool(folder_, child, ends[1]);
}

RunningTool::RunningTool(std::filesystem::path folder, pid_t child, int input)
    : folder_(std::move(folder)), child_(child), input_(input)
{
}

RunningTool::RunningTool(RunningTool&& other) noexcept
    : folder_(std::move(other.folder_)), child_(other.child_), input_(other.input_)
{
    other.child_ = -1;
    other.input_ = -1;
}

RunningTool::~RunningTool()
{
    closeInput();
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
}

bool RunningTool::feed(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A tool that has gone raises SIGPIPE here; tests that feed it ignore that signal.
        const ssize_t put = write(input_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

void RunningTool::closeInput()
{
    if (input_ >= 0)
        close(input_);
    input_ = -1;
}

void RunningTool::signal(int number) const { kill(child_, number); }

ToolResult RunningTool::wait()
{
    closeInput();
    const ToolResult result = reap(folder_, child_);
    child_ = -1;
    return result;
}

bool RunningTool::waitFor(std::chrono::milliseconds limit, ToolResult& result)
{
    closeInput();
    siginfo_t info{};
    const bool ended = waitUntil(
        [&] {
            info.si_pid = 0;
            return waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) ==
                       0 &&
                   info.si_pid == child_;
        },
        limit);
    if (ended)
        result = wait();
    return ended;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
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
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("no pseudo-terminal");
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        close(master);
        close(slave);
        throw std::runtime_error("no pipe");
    }
    std::vector<std::string> argv{ZORRT_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());

    FileActions actions;
    posix_spawn_file_actions_adddup2(actions.get(), ends[0], 0);
    posix_spawn_file_actions_addopen(actions.get(), 1, (folder_ / kCapturedOut).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(actions.get(), slave, 2);
    posix_spawn_file_actions_addclose(actions.get(), master);
    posix_spawn_file_actions_addchdir_np(actions.get(), folder_.c_str());
    std::vector<std::string> environment = childEnvironment({}, folder_ / ".tmp");
    std::vector<char*> argPointers = pointersTo(argv);
    std::vector<char*> envPointers = pointersTo(environment);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argPointers[0], actions.get(), nullptr,
                                    argPointers.data(), envPointers.data());
    close(slave);
    close(ends[0]);
    if (spawned != 0) {
        close(master);
        close(ends[1]);
        throw std::runtime_error("cannot start the tool: " + std::to_string(spawned));
    }

    // The terminal is drained all along, so the tool never blocks on a full one.
    std::string shown;
    std::thread reader([master, &shown] {
        char buffer[4096];
        for (ssize_t got; (got = read(master, buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;  // EIO once the tool has gone
            shown.append(buffer, static_cast<std::size_t>(got));
        }
    });
    std::this_thread::sleep_for(pause);
    std::signal(SIGPIPE, SIG_IGN);
    if (interrupt != 0)
        kill(child, interrupt);
    for (std::size_t done = 0; interrupt == 0 && done < input.size();) {
        const ssize_t put = write(ends[1], input.data() + done, input.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<std::size_t>(put);
    }
    close(ends[1]);
    ToolResult result = reap(folder_, child);
    reader.join();
    close(master);
    result.err = shown;
    return result;
}

ToolResult ToolTest::runProgram(const std::string& program,
                                const std::vector<std::string>& args) const
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawnAndWait(folder_, argv, "", childEnvironment({}, folder_ / ".tmp"));
}

void ToolTest::encodeFile(const std::string& name, const std::string& clear)
{
    writeFile(path(name + ".clear"), clear);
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
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        names.push_back(entry.path().lexically_relative(root).string() +
                        (is_directory(entry.symlink_status()) ? "/" : ""));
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
