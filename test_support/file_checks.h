// What the tests do to files and ask of them that differs by system (file_checks_posix.cpp,
// file_checks_windows.cpp): privacy, access for others, permission bits, links, FIFOs, devices.
#ifndef ZORRT_TEST_SUPPORT_FILE_CHECKS_H
#define ZORRT_TEST_SUPPORT_FILE_CHECKS_H

#include <cstdint>
#include <filesystem>
#include <string>

namespace testing_support {

// Why the file at path is not private to the current user; empty when it is. Under wine, which
// shows a descriptor made from the Unix mode, only who may open the file is checked.
std::string privateFileProblem(const std::string& path);

// While it lives, new files in directory get the most generous defaults the system has (umask 0
// on POSIX; an inherited full-access entry for Everyone on Windows), so that a file cannot owe
// its privacy to them.
class GenerousDefaults {
public:
    explicit GenerousDefaults(const std::string& directory);
    ~GenerousDefaults();
    GenerousDefaults(const GenerousDefaults&) = delete;
    GenerousDefaults& operator=(const GenerousDefaults&) = delete;

private:
    unsigned saved_ = 0;
};

// Makes link a symbolic link to target. False where the system or the user cannot.
bool makeSymbolicLink(const std::string& target, const std::string& link);

// Lets accounts besides the owner read file: the group's read bit on POSIX, an entry for
// Everyone in the access list on Windows.
void letOthersRead(const std::filesystem::path& file);
// True when files carry POSIX permission bits that a replaced file keeps.
bool hasPermissionBits();
void setPermissionBits(const std::filesystem::path& file, unsigned bits);
unsigned permissionBitsOf(const std::filesystem::path& file);
// Makes a FIFO with the permission bits mode; false where the system has none.
bool makeFifo(const std::filesystem::path& file, unsigned mode = 0600);
// The name of the device that swallows what is written to it and opens as no regular file:
// /dev/null, NUL.
std::string nullDeviceName();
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

}  // namespace testing_support

#endif  // ZORRT_TEST_SUPPORT_FILE_CHECKS_H
