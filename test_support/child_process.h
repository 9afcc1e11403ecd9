// A started program, its standard input and its captured output, on each system
// (child_process_posix.cpp, child_process_windows.cpp). The tool's tests run the tool with it.
#ifndef ZORRT_TEST_SUPPORT_CHILD_PROCESS_H
#define ZORRT_TEST_SUPPORT_CHILD_PROCESS_H

#include "files.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tool_test {

struct ToolResult {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    int signal = 0;   // the signal that ended the program, or 0
    std::string out;
    std::string err;
};

// The whole file; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path)
{
    return testing_support::readAll(path);
}

struct Launch {
    std::filesystem::path folder;  // the working folder; it also receives the captured output
    std::vector<std::string> argv;
    std::vector<std::string> environment;  // the whole environment, NAME=value
    std::string stdinFile;                 // a name in folder; empty: the null device
    bool pipedInput = false;               // standard input from feed() instead
};

class ChildProcess {
public:
    // Throws std::runtime_error when the program cannot be started.
    explicit ChildProcess(const Launch& launch);
    // Kills and reaps a child that is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Writes to its standard input pipe; false once the child has gone.
    bool feed(const std::string& bytes);
    void closeInput();
    // Sends the signal (POSIX only: Windows has none to send).
    void signal(int number);
    // Interrupts it as a user at its terminal would: SIGINT, or Ctrl+C on Windows (through the
    // console the tests share with it). False when the system could not send it.
    bool interrupt();
    // True when the child has ended, without reaping it.
    bool hasEnded();
    // Waits for the end (killing a child that outlives a generous limit) and collects the
    // status and the captured output.
    ToolResult wait();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The environment of the test program, NAME=value.
std::vector<std::string> currentEnvironment();
// Where to start a program of the build from (its path as the build wrote it).
std::string programPath(const std::string& built);
// The id of the test program's own process.
unsigned long testProcessId();
// True when signals can be sent to the tool, which ends by them.
bool signalsReachTheTool();
// What a program writing text to a standard stream in the C library's text mode leaves there:
// the text itself on POSIX, each "\n" as "\r\n" on Windows. The tool itself writes bytes.
std::string throughTextMode(const std::string& text);
// True when the tool's text follows the locale's character set (POSIX); on Windows it is
// always UTF-8.
bool textFollowsTheLocale();
// True when /bin/sh can run the tool (to limit its address space with ulimit).
bool posixShellAvailable();
// True when the tool can be run with standard error on a pseudo-terminal.
bool terminalsAvailable();
// Runs launch with its standard streams on the tests' console (Windows) and waits for it;
// screen receives what the console then shows, one line per row, trailing blanks dropped, and
// seen (when given) each different screen shown while it ran. False where there is no console
// to run it on.
bool runOnConsole(const Launch& launch, std::string& screen,
                  std::vector<std::string>* seen = nullptr);
// Runs launch with standard error on a pseudo-terminal of 80 columns and standard input a pipe
// that gets input after pause (or, with interrupt, the signal instead); err holds what the
// terminal received.
ToolResult runOnPseudoTerminal(const Launch& launch, const std::string& input,
                               std::chrono::milliseconds pause, int interrupt);

}  // namespace tool_test

#endif  // ZORRT_TEST_SUPPORT_CHILD_PROCESS_H
