// The benchmark's one temporary folder.
#ifndef ZORRT_BENCH_TEMPORARY_FOLDER_H
#define ZORRT_BENCH_TEMPORARY_FOLDER_H

#include <string>

namespace zorbench {

// A folder made with mkdtemp under $TMPDIR (or /tmp), removed with its contents when destroyed,
// and also when the program is stopped by SIGINT, SIGTERM or SIGHUP: it holds over a GiB.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace zorbench

#endif  // ZORRT_BENCH_TEMPORARY_FOLDER_H
