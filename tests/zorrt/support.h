// Helpers shared by zorrt's unit tests.
#ifndef ZORRT_TESTS_SUPPORT_H
#define ZORRT_TESTS_SUPPORT_H

#include "temporary_folder.h"

#include <zorrt.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Collects what a handler receives; answers each call with result.
class HandlerLog {
public:
    ZorHandler handler(int result = 0);
    std::vector<std::string> texts;
};

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

// Runs body in a child process and returns what it returned: a failed channel never
// recovers, so tests that fail one must not share the test process.
std::string inChildProcess(const std::function<std::string()>& body);

// Everything written to the process's standard error while body runs.
std::string capturedStandardError(const std::function<void()>& body);

}  // namespace testing_support

#endif
