// An archive library that records what zorrt handed it.
#ifndef ZORRT_TESTS_FAKES_FAKE_ARCHIVER_H
#define ZORRT_TESTS_FAKES_FAKE_ARCHIVER_H

#include <string>
#include <vector>

namespace fakes {

struct ArchiverBehaviour {
    bool noReader = false;
    int result = 0;
};

struct ArchiverRecord {
    std::vector<std::string> calls;  // "extract ARCHIVE" or "extractTo ARCHIVE DEST"
    std::string archiveBytes;        // what the archive file held when extraction was called
    bool archiveExistedAtDestruction = false;
    int made = 0;
    int destroyed = 0;
};

ArchiverBehaviour& archiverBehaviour();
ArchiverRecord& archiverRecord();
void resetArchiver();

}  // namespace fakes

#endif
