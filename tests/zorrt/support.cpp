/*
 * Collects handler texts, reads files back and captures standard error for the tests.
 */
#include "support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace testing_support {

ZorHandler HandlerLog::handler(int result)
{
    // Captures this, so the HandlerLog must outlive every call of the handler.
    return [this, result](const char* text) {
        texts.emplace_back(text);
        return result;
    };
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool fileExists(const std::string& path)
{
    // With an error code the query answers false on failure instead of throwing.
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

std::string capturedStandardError(const std::function<void()>& body)
{
    // In a folder of the test's: Windows makes tmpfile's files in the root of the drive.
    const TemporaryFolder folder;
    const std::string captured = folder.path("stderr");
    std::FILE* capture = std::fopen(captured.c_str(), "wb");
    if (capture == nullptr)
        return "[cannot capture standard error]";
    // Text buffered earlier must leave before the descriptor is switched, or it would land in the
    // capture; the flush after body likewise gets its text into the file in time.
    std::cerr.flush();
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(capture), STDERR_FILENO);
    body();
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::fclose(capture);
    return readFile(captured);
}

}  // namespace testing_support
