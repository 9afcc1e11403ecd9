// An archive library that records what zorrt handed it.
#ifndef ZORRT_TESTS_FAKES_FAKE_ARCHIVER_H
#define ZORRT_TESTS_FAKES_FAKE_ARCHIVER_H

#include <boost/function.hpp>

#include <functional>
#include <string>
#include <vector>

namespace fakes {

struct ArchiverBehaviour {
    bool noReader = false;
    int result = 0;
    // Threads that extractTo starts and joins, as a real one's workers: each hands this many
    // texts "worker N text M\n" to the error handler the fake was given.
    int printingThreads = 0;
    int textsPerThread = 0;
    // Runs with the archive's path when extraction is called.
    std::function<void(const std::string& archive)> onExtract;
};

struct ArchiverRecord {
    std::vector<std::string> calls;  // "extract ARCHIVE" or "extractTo ARCHIVE DEST"
    std::string archiveBytes;        // what the archive file held when extraction was called
    bool archiveExistedAtDestruction = false;
    int made = 0;
    int destroyed = 0;
};

ArchiverBehaviour& archiverBehaviour();
// The error handler zorrt gave the fake, kept as a real archive library keeps it.
boost::function1<int, const char*>& archiverErrorHandler();
ArchiverRecord& archiverRecord();
void resetArchiver();

}  // namespace fakes

#endif
