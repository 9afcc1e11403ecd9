// What the zorarchiver tests do differently by system: test_platform_posix.cpp and
// test_platform_windows.cpp. A test of a behaviour that a system lacks skips there with the
// reason.
#ifndef ZORARCHIVER_TESTS_TEST_PLATFORM_H
#define ZORARCHIVER_TESTS_TEST_PLATFORM_H

#include "environment.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace zortest {

namespace fs = std::filesystem;

using testing_support::setEnvironment;

// path as the narrow name that the library's functions take (the ANSI code page on Windows);
// false when that code page cannot hold it.
bool narrowName(const fs::path& path, std::string& narrow);

// The absolute path in a long-path form of Windows, as a narrow name: "\\?\C:\..." or, with unc,
// "\\?\UNC\localhost\C$\..." (through the drive's administrative share). Empty with why set
// where the system has no such form or the share is not there.
std::string longPathForm(const fs::path& path, bool unc, std::string& why);

// Whether extraction here follows Windows' rules for names (device names, trailing dots, case).
bool windowsNames();
// Whether files and folders have mode bits that extraction sets.
bool hasModeBits();
// Whether extraction makes the symbolic links an archive holds.
bool extractsSymbolicLinks();

// The process's file mode creation mask, set; the previous one returned.
unsigned setUmask(unsigned mask);

// The type and permission bits of path itself (a link is not followed).
unsigned fileMode(const fs::path& path);
// The modification time of path in seconds since 1970.
std::int64_t modifiedSeconds(const fs::path& path);

// Which file path is, and how many names it has; valid is false when it cannot be looked at.
struct FileIdentity {
    bool valid = false;
    std::uint64_t links = 0;
    std::uint64_t device = 0;
    std::uint64_t index = 0;
};
FileIdentity identityOf(const fs::path& path);

// The other name the file system gives the existing path's last component (its 8.3 short name
// on Windows, where it makes one), as UTF-8; empty where it gives none.
std::string shortNameOf(const fs::path& path);

// The system's words for a failure, as extraction passes them on.
enum class SystemFailure { NoSuchFile, NameTooLong, NameTaken };
std::string reasonFor(SystemFailure failure);

// Why no destination can be made unwritable for this process; empty when one can.
std::string whyNoUnwritableFolder();

// A limit on the size of the files this process writes while it lives, where there is one.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return active_; }

private:
    bool active_ = false;
    std::uint64_t saved_[2] = {0, 0};
};

// Extracts zip into dest in a process of its own and kills it (no chance to clean up) delay
// after the extraction started; true when it was killed before it finished.
bool extractKilledAfter(const fs::path& zip, const fs::path& dest, std::chrono::microseconds delay);

// A process of this user that lives while the object does.
class LivingProcess {
public:
    LivingProcess();
    ~LivingProcess();
    LivingProcess(const LivingProcess&) = delete;
    LivingProcess& operator=(const LivingProcess&) = delete;
    std::uint64_t id() const { return id_; }  // 0 when none could be started

private:
    std::uint64_t id_ = 0;
    std::intptr_t handle_ = 0;
};
// The number of a process that has just ended; 0 when none could be started.
std::uint64_t endedProcessId();
// Makes path another user's; false when this process cannot.
bool giveToAnotherUser(const fs::path& path);

// Makes link a link to the folder target that extraction must not follow (a symbolic link, or a
// junction on Windows); false with why set when none can be made here.
bool makeFolderLink(const fs::path& link, const fs::path& target, std::string& why);
// Exchanges the names a and b, atomically where the system can; false when one is missing.
bool exchangeNames(const fs::path& a, const fs::path& b);

}  // namespace zortest

#endif  // ZORARCHIVER_TESTS_TEST_PLATFORM_H
