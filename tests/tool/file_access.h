// What the tool's tests do to files that differs between systems (file_access_posix.cpp,
// file_access_windows.cpp): access for other accounts, permission bits, FIFOs, the null device.
#ifndef ZORRT_TESTS_TOOL_FILE_ACCESS_H
#define ZORRT_TESTS_TOOL_FILE_ACCESS_H

#include <cstdint>
#include <filesystem>
#include <string>

namespace tool_test {

// Lets accounts besides the owner read file: the group's read bit on POSIX, an entry for
// Everyone in the access list on Windows.
void letOthersRead(const std::filesystem::path& file);
// True when files carry POSIX permission bits that a replaced file keeps.
bool hasPermissionBits();
void setPermissionBits(const std::filesystem::path& file, unsigned bits);
unsigned permissionBitsOf(const std::filesystem::path& file);
// Makes a FIFO; false where the system has none.
bool makeFifo(const std::filesystem::path& file);
// The name of the device that swallows what is written to it.
std::string nullDevice();
// True when file names may hold control characters (POSIX, not Windows).
bool namesTakeControlCharacters();
// Holds folder in use, as a running tool holds its private folder (a shared lock on POSIX, an
// open handle on Windows), while it lives.
class FolderInUse {
public:
    explicit FolderInUse(const std::filesystem::path& folder);
    ~FolderInUse();
    FolderInUse(const FolderInUse&) = delete;
    FolderInUse& operator=(const FolderInUse&) = delete;
    bool held() const { return held_; }

private:
    std::intptr_t handle_ = -1;
    bool held_ = false;
};

// True when extraction follows Windows' rules: no symbolic links, and no names that Windows
// forbids (control characters, '"').
bool windowsExtractionRules();

}  // namespace tool_test

#endif  // ZORRT_TESTS_TOOL_FILE_ACCESS_H
