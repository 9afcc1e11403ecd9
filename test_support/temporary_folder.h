// A fresh folder, private to its user, removed with everything in it: one per test, fuzz input
// or benchmark run.
#ifndef ZORRT_TEST_SUPPORT_TEMPORARY_FOLDER_H
#define ZORRT_TEST_SUPPORT_TEMPORARY_FOLDER_H

#include <filesystem>
#include <string>

namespace testing_support {

class TemporaryFolder {
public:
    // Made in the system's temporary folder (TMPDIR first); throws std::runtime_error when no
    // new name can be made.
    TemporaryFolder();
    // Made inside parent instead.
    explicit TemporaryFolder(const std::filesystem::path& parent);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return root; }
    // The path of name (UTF-8) inside the folder.
    std::string path(const std::string& name) const { return (*this / name).string(); }
    std::filesystem::path operator/(const std::string& name) const
    {
        return root / std::filesystem::u8path(name);
    }
    // Writes bytes as the file name and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

    // Removes the folder also when the user stops the program (SIGINT, SIGTERM and SIGHUP on
    // POSIX, Ctrl+C or closing the console on Windows), for folders too large to leave behind.
    // One folder of the process at a time; the last one asked wins.
    void removeWhenInterrupted() const;

private:
    std::filesystem::path root;
};

}  // namespace testing_support

#endif  // ZORRT_TEST_SUPPORT_TEMPORARY_FOLDER_H
