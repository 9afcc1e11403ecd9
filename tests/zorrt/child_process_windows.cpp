#include "support.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace testing_support {

namespace {

const char resultVariable[] = "ZORRT_TEST_CHILD_RESULT";

[[noreturn]] void writeAndExit(const std::string& result, const std::string& file)
{
    std::ofstream(file, std::ios::binary) << result;
    std::_Exit(0);  // as a forked child would end: no destructor runs
}

}  // namespace

// Without fork, a death test stands in: gtest runs this test again in a new process up to the
// statement and runs it there. The new process inherits the environment, through which the
// parent names the file for the result.
std::string inChildProcess(const std::function<std::string()>& body)
{
    const char* const inherited = std::getenv(resultVariable);
    const bool inChild = inherited != nullptr && inherited[0] != '\0';
    std::unique_ptr<TemporaryFolder> folder;
    std::string file;
    if (inChild) {
        file = inherited;
    } else {
        folder = std::make_unique<TemporaryFolder>();
        file = folder->path("result");
        setEnvironment(resultVariable, file);
    }
    EXPECT_EXIT(writeAndExit(body(), file), ::testing::ExitedWithCode(0), "");
    if (inChild)
        return {};  // a call before the one this process runs
    unsetEnvironment(resultVariable);
    return fileExists(file) ? readFile(file) : "[child failed]";
}

}  // namespace testing_support
