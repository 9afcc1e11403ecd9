/*
 * Answers the tests' questions about files with POSIX calls: modes, ownership, links, FIFOs and
 * folder locks. GenerousDefaults and FolderInUse change state in their constructors and undo it in
 * their destructors.
 */
#include "file_checks.h"

#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

std::string privateFileProblem(const std::string& path)
{
    struct stat status {};
    // lstat looks at a link itself, so a link to a private file is reported as no regular file.
    if (::lstat(path.c_str(), &status) != 0)
        return "it cannot be examined";
    if (!S_ISREG(status.st_mode))
        return "it is not a regular file";
    // The mask keeps the setuid, setgid and sticky bits too: a mode of 0640 or 04600 is reported.
    if ((status.st_mode & 07777) != 0600) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        return std::string("its mode is ") + mode + ", not 0600";
    }
    if (status.st_uid != ::geteuid())
        return "it belongs to another user";
    return std::string();
}

// The umask belongs to the whole process, not to the directory, so nested objects must end in
// reverse order.
GenerousDefaults::GenerousDefaults(const std::string&) : saved_(::umask(0)) {}

GenerousDefaults::~GenerousDefaults() { ::umask(static_cast<mode_t>(saved_)); }

bool makeSymbolicLink(const std::string& target, const std::string& link)
{
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

// Sets the whole mode, replacing whatever bits the file had.
void letOthersRead(const std::filesystem::path& file) { setPermissionBits(file, 0640); }

bool hasPermissionBits() { return true; }

void setPermissionBits(const std::filesystem::path& file, unsigned bits)
{
    if (chmod(file.c_str(), static_cast<mode_t>(bits)) != 0)
        throw std::runtime_error("cannot change the mode of " + file.string());
}

unsigned permissionBitsOf(const std::filesystem::path& file)
{
    struct stat status {};
    // Follows links, unlike privateFileProblem.
    if (stat(file.c_str(), &status) != 0)
        throw std::runtime_error("cannot look at " + file.string());
    return status.st_mode & 07777;
}

bool makeFifo(const std::filesystem::path& file, unsigned mode)
{
    // The umask still applies: 0666 under 022 makes a FIFO with 0644.
    return ::mkfifo(file.c_str(), static_cast<mode_t>(mode)) == 0;
}

std::string nullDeviceName() { return "/dev/null"; }

FolderInUse::FolderInUse(const std::filesystem::path& folder)
    : handle_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    // Shared holders coexist, while an attempt at an exclusive lock fails. LOCK_NB reports a
    // conflict through held() instead of blocking.
    held_ = handle_ >= 0 && flock(static_cast<int>(handle_), LOCK_SH | LOCK_NB) == 0;
}

FolderInUse::~FolderInUse()
{
    // Tests the descriptor, not held_, since it may be open although the lock was refused. Closing
    // it gives up the lock.
    if (handle_ >= 0)
        close(static_cast<int>(handle_));
}

bool namesTakeControlCharacters() { return true; }

bool windowsExtractionRules() { return false; }

}  // namespace testing_support
