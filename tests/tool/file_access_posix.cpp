/*
 * Implements the helpers with plain POSIX calls. Failures to set or read a mode throw
 * std::runtime_error, while makeFifo and FolderInUse report theirs through the result and held().
 */
#include "file_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace tool_test {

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
    if (stat(file.c_str(), &status) != 0)
        throw std::runtime_error("cannot look at " + file.string());
    // Drops the file type from st_mode but keeps the set-ID and sticky bits: 0100640 gives 0640.
    return status.st_mode & 07777;
}

bool makeFifo(const std::filesystem::path& file) { return mkfifo(file.c_str(), 0644) == 0; }

std::string nullDevice() { return "/dev/null"; }

FolderInUse::FolderInUse(const std::filesystem::path& folder)
    : handle_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    // LOCK_NB turns a conflicting exclusive lock into held() == false instead of a wait. Closing
    // the descriptor in the destructor ends the lock.
    held_ = handle_ >= 0 && flock(static_cast<int>(handle_), LOCK_SH | LOCK_NB) == 0;
}

FolderInUse::~FolderInUse()
{
    if (handle_ >= 0)
        close(static_cast<int>(handle_));
}

bool namesTakeControlCharacters() { return true; }

bool windowsExtractionRules() { return false; }

}  // namespace tool_test
