// What the zorarchiver tests share: the test support (temporary folders, crafted zips, whole
// files), a umask and a number of threads of the test's choosing, and handlers that collect what
// the library reports.
#ifndef ZORARCHIVER_TESTS_ZIP_FIXTURE_H
#define ZORARCHIVER_TESTS_ZIP_FIXTURE_H

#include "environment.h"
#include "files.h"
#include "temporary_folder.h"
#include "zip_builder.h"

#include <zorarchiver.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zortest {

namespace fs = std::filesystem;

using namespace testing_support;
typedef TemporaryFolder TempFolder;

// Sets the process's umask while it lives, so that tests of modes do not depend on the machine.
class UmaskScope {
public:
    explicit UmaskScope(unsigned mask);
    ~UmaskScope();
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    unsigned previous_;
};

// ZORARCHIVER_THREADS set while it lives, and unset afterwards.
class ThreadsScope {
public:
    explicit ThreadsScope(const char* threads) { setEnvironment("ZORARCHIVER_THREADS", threads); }
    ~ThreadsScope() { setEnvironment("ZORARCHIVER_THREADS", nullptr); }
    ThreadsScope(const ThreadsScope&) = delete;
    ThreadsScope& operator=(const ThreadsScope&) = delete;
};

// Installs collecting handlers while it lives, and empty ones afterwards.
class Capture {
public:
    Capture();
    ~Capture();
    std::vector<std::string> errors;
    std::vector<std::string> output;
    std::string allErrors() const;
};

}  // namespace zortest

#endif  // ZORARCHIVER_TESTS_ZIP_FIXTURE_H
