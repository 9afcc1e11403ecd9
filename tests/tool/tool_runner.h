// Runs the built tool as a child process in a folder of the test's, and what it printed.
#ifndef ZORRT_TESTS_TOOL_RUNNER_H
#define ZORRT_TESTS_TOOL_RUNNER_H

#include "child_process.h"
#include "files.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tool_test {

// The shared test support (file checks, folders) reads as the tool tests' own.
using namespace testing_support;

// A tool running in the background, for tests that interrupt it. Killed and reaped when it
// goes unless wait() was called.
class RunningTool {
public:
    explicit RunningTool(const Launch& launch);
    RunningTool(RunningTool&& other) noexcept = default;
    RunningTool& operator=(RunningTool&&) = delete;

    // Writes to its standard input, when that is a pipe; false once the tool has gone.
    bool feed(const std::string& bytes);
    void closeInput();
    void signal(int number);
    bool interrupt();
    // Closes standard input and waits for the tool to end.
    ToolResult wait();
    // The same, but false when the tool is still running after limit.
    bool waitFor(std::chrono::milliseconds limit, ToolResult& result);

private:
    std::unique_ptr<ChildProcess> child_;
};

// Standard input of a started tool: a file of the test's folder (empty: the null device), or a pipe
// that RunningTool::feed writes to.
struct Input {
    std::string file;
    bool piped = false;
};

// Polls condition until it holds (true) or limit has passed (false).
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Writes bytes as the file at path, replacing it; throws std::runtime_error when that fails.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    writeAll(path, bytes);
}

// A fresh folder per test: the tool runs in it with TMPDIR inside it, an English C locale and
// none of the caller's ZORRT_KEY_FILE, LANG or LC_* settings.
class ToolTest : public ::testing::Test {
protected:
    ToolTest();
    ~ToolTest() override;

    // stdinFile: a file in the folder for standard input (empty: the null device). environment adds
    // or replaces variables.
    ToolResult run(const std::vector<std::string>& args, const std::string& stdinFile = "",
                   const std::map<std::string, std::string>& environment = {}) const;
    // Starts the tool the same way, without waiting for it.
    RunningTool start(const std::vector<std::string>& args, Input input = {}) const;
    // Runs the tool with standard error on a pseudo-terminal of 80 columns and standard input a
    // pipe that receives input only after pause, so that the work outlasts the progress line's
    // delay. err holds all that the terminal received, out what went to standard output. With
    // interrupt, the tool gets that signal after pause instead of the input.
    ToolResult runOnTerminal(const std::vector<std::string>& args, const std::string& input,
                             std::chrono::milliseconds pause, int interrupt = 0) const;
    // Runs the tool on the tests' console (Windows); false where there is none.
    bool runOnConsole(const std::vector<std::string>& args, std::string& screen,
                      std::vector<std::string>* seen = nullptr) const;
    // Runs another program (the README example: programPath(README_EXAMPLE)) the same way.
    ToolResult runProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& environment = {}) const;

    std::filesystem::path path(const std::string& name) const { return folder_ / name; }
    // The tool as started by the tests.
    static std::string toolPath() { return programPath(ZORRT_TOOL_PATH); }
    // Makes a key file "key" and encodes clear into name with it.
    void encodeFile(const std::string& name, const std::string& clear);
    // Names of what the folder holds below dir, sorted, "/" after folders (not after links).
    std::vector<std::string> tree(const std::string& dir) const;
    // Files in TMPDIR: a finished command must have removed its temporary files.
    std::vector<std::string> leftoverTemporaryFiles() const;

private:
    Launch launchOf(std::vector<std::string> argv, const std::string& stdinFile,
                    const std::map<std::string, std::string>& environment) const;

    testing_support::TemporaryFolder temporary_;
    std::filesystem::path folder_;
};

}  // namespace tool_test

#endif  // ZORRT_TESTS_TOOL_RUNNER_H
