// A fresh folder for one test, removed with everything in it.
#ifndef ZORRT_TESTS_COMMON_TEMPORARY_FOLDER_H
#define ZORRT_TESTS_COMMON_TEMPORARY_FOLDER_H

#include <filesystem>
#include <string>

namespace testing_support {

class TemporaryFolder {
public:
    TemporaryFolder();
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

private:
    std::filesystem::path root;
};

}  // namespace testing_support

#endif
