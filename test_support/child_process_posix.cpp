/*
 * Runs a program as a child process and collects its exit status and what it wrote. The
 * ChildProcess constructor and runOnPseudoTerminal each queue the child's stream setup in a
 * FileActions, pass it to spawn, and leave the collecting to reap, which reads the captured
 * streams from files in the launch's folder and deletes them. Between construction and wait() a
 * test may feed the child, signal it or ask whether it has ended. Either wait() or the destructor
 * reaps the child, and State's child is -1 once wait() has done so. The one-line functions near
 * the end give the POSIX answers to questions that differ by system.
 */
#include "child_process.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tool_test {
namespace {

// Both names lie in the launch's folder, so two children running there at once would write to the
// same captures.
const char kCapturedOut[] = ".captured-stdout";
const char kCapturedErr[] = ".captured-stderr";

// Builds the null-terminated array that posix_spawn expects: two texts give three pointers, the
// last one null. The pointers lead into texts, which must outlive them and stay unchanged.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    // By reference, since pointers into a loop copy would dangle.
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

pid_t spawn(const Launch& launch, FileActions& actions)
{
    // File actions run in the order they were added. The callers have queued their opens already,
    // so a relative launch folder in those paths is still resolved from the test program's
    // directory, before the child changes its own.
    posix_spawn_file_actions_addchdir_np(actions.get(), launch.folder.c_str());
    // Copies, because the launch is const and posix_spawn takes pointers to non-const characters.
    std::vector<std::string> argv = launch.argv;
    std::vector<std::string> environment = launch.environment;
    std::vector<char*> argPointers = pointersTo(argv);
    std::vector<char*> envPointers = pointersTo(environment);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argPointers[0], actions.get(), nullptr,
                                    argPointers.data(), envPointers.data());
    // posix_spawn returns the error number itself instead of setting errno.
    if (spawned != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::to_string(spawned));
    return child;
}

// Blocks until the child ends, and only then reads the captures, when its output is complete. An
// exit with code 3 gives status 3 and signal 0; a death by SIGKILL gives status -1 and signal 9.
ToolResult reap(const std::filesystem::path& folder, pid_t child)
{
    int status = 0;
    // A signal handled by the test program may interrupt the wait, which is then simply repeated.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for the child");
    ToolResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = readFile(folder / kCapturedOut);
    result.err = readFile(folder / kCapturedErr);
    // Removed so that the folder holds only what the child left there.
    std::filesystem::remove(folder / kCapturedOut);
    std::filesystem::remove(folder / kCapturedErr);
    return result;
}

void closeBoth(int ends[2])
{
    close(ends[0]);
    close(ends[1]);
}

}  // namespace

struct ChildProcess::State {
    std::filesystem::path folder;
    pid_t child = -1;
    int input = -1;
};

ChildProcess::ChildProcess(const Launch& launch) : state_(std::make_unique<State>())
{
    state_->folder = launch.folder;
    int ends[2] = {-1, -1};
    // Close-on-exec keeps the writing end out of the child, which would otherwise never see its
    // input end. The copy that dup2 makes at descriptor 0 does not carry the flag.
    if (launch.pipedInput && pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    FileActions actions;
    const std::string input =
        launch.stdinFile.empty() ? "/dev/null" : (launch.folder / launch.stdinFile).string();
    if (launch.pipedInput)
        posix_spawn_file_actions_adddup2(actions.get(), ends[0], 0);
    else
        posix_spawn_file_actions_addopen(actions.get(), 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), 1, (launch.folder / kCapturedOut).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(actions.get(), 2, (launch.folder / kCapturedErr).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    try {
        state_->child = spawn(launch, actions);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the pipe is
        // closed here.
        if (launch.pipedInput)
            closeBoth(ends);
        throw;
    }
    // The child has its own copy. With this one closed, a write after the child has gone fails
    // instead of filling a pipe nobody reads.
    if (launch.pipedInput)
        close(ends[0]);
    // Stays -1 without a piped input, which closeInput() takes as nothing to close.
    state_->input = ends[1];
}

ChildProcess::~ChildProcess()
{
    closeInput();
    // Skipped after wait(), when the pid is no longer this child's. Otherwise the child is killed
    // and then reaped, so that no zombie remains.
    if (state_->child > 0) {
        kill(state_->child, SIGKILL);
        waitpid(state_->child, nullptr, 0);
    }
}

// Returns true once all bytes are in the pipe, not when the child has read them; false when a
// write fails.
bool ChildProcess::feed(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A tool that has gone raises SIGPIPE here; tests that feed it ignore that signal.
        const ssize_t put = write(state_->input, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        // A write may take only part: if 4 of 10 bytes go through, the next round offers the
        // remaining 6 from offset 4.
        done += static_cast<std::size_t>(put);
    }
    return true;
}

void ChildProcess::closeInput()
{
    if (state_->input >= 0)
        close(state_->input);
    // Makes a second call harmless, as when wait() or the destructor follows an explicit close.
    state_->input = -1;
}

// Meant for the time before wait(), after which child no longer names a process.
void ChildProcess::signal(int number) { kill(state_->child, number); }

bool ChildProcess::interrupt() { return kill(state_->child, SIGINT) == 0; }

bool ChildProcess::hasEnded()
{
    siginfo_t info{};
    // WNOWAIT leaves the child to be reaped, so wait() can still fetch its status. With WNOHANG a
    // running child also yields 0, but si_pid then stays 0, hence the comparison.
    return waitid(P_PID, static_cast<id_t>(state_->child), &info, WEXITED | WNOHANG | WNOWAIT) ==
               0 &&
           info.si_pid == state_->child;
}

ToolResult ChildProcess::wait()
{
    // Comes first, because a child that reads to the end of its input would otherwise never
    // finish.
    closeInput();
    const ToolResult result = reap(state_->folder, state_->child);
    state_->child = -1;
    return result;
}

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
        result.emplace_back(*entry);
    return result;
}

std::string programPath(const std::string& built) { return built; }

unsigned long testProcessId() { return static_cast<unsigned long>(getpid()); }

bool signalsReachTheTool() { return true; }

// POSIX streams write a newline as it is, so the text stays unchanged.
std::string throughTextMode(const std::string& text) { return text; }

bool textFollowsTheLocale() { return true; }

bool posixShellAvailable() { return true; }

bool terminalsAvailable() { return true; }

bool runOnConsole(const Launch&, std::string&, std::vector<std::string>*) { return false; }

// Gives the child a pipe as input, a capture file as output and the terminal as its error stream.
// After pause it either sends the signal interrupt or, when that is 0, writes input; what the
// terminal showed comes back in err.
ToolResult runOnPseudoTerminal(const Launch& launch, const std::string& input,
                               std::chrono::milliseconds pause, int interrupt)
{
    int master = -1;
    int slave = -1;
    // A fixed size, so that output fitted to the terminal's width does not vary between runs.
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
    FileActions actions;
    posix_spawn_file_actions_adddup2(actions.get(), ends[0], 0);
    posix_spawn_file_actions_addopen(actions.get(), 1, (launch.folder / kCapturedOut).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(actions.get(), slave, 2);
    posix_spawn_file_actions_addclose(actions.get(), master);
    pid_t child = -1;
    try {
        child = spawn(launch, actions);
    } catch (...) {
        close(slave);
        close(master);
        closeBoth(ends);
        throw;
    }
    // While the test program held the slave open, the reader would never see the terminal end, and
    // the join below would hang.
    close(slave);
    close(ends[0]);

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
    // Set after the spawn, so this child does not inherit it. A child that ends early then makes
    // the write fail with an error instead of killing the test program, where the setting stays in
    // force.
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
    // Ends the child's input before reap waits for it; after a signal, the child gets this end
    // without any bytes before it.
    close(ends[1]);
    ToolResult result = reap(launch.folder, child);
    // The child's end closes the terminal and so stops the reader. Only after the join may shown
    // be read and master be closed, as the thread uses both.
    reader.join();
    close(master);
    result.err = shown;
    return result;
}

}  // namespace tool_test
