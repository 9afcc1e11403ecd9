#include "private_folder_platform.h"

#include <unique_descriptor_posix.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace zorrt_tool {
namespace platform {
namespace {

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

int openFolder(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

std::string makePrivateFolder(const std::string& parent, const std::string& prefix,
                              zorcommon::SystemError& error)
{
    std::string pattern =
        parent + (parent.empty() || parent.back() != '/' ? "/" : "") + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = zorcommon::lastErrnoError();
        return "";
    }
    return pattern;
}

unsigned long currentProcessId() { return static_cast<unsigned long>(::getpid()); }

bool processIsRunning(unsigned long id)
{
    // A process of another user answers EPERM: it runs all the same.
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, FolderCloser> listing(::opendir(folder.c_str()));
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

bool isFolderOfCurrentUser(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
}

// The descriptor stays open on purpose: the shared lock lasts as long as the process. A process
// id alone could mislead in a container with /tmp shared, or once the id is used again.
void holdInUse(const std::string& folder)
{
    const int descriptor = openFolder(folder);
    if (descriptor >= 0 && ::flock(descriptor, LOCK_SH | LOCK_NB) != 0)
        ::close(descriptor);
}

bool isHeldInUse(const std::string& folder)
{
    // Closing the descriptor releases the lock, when it was taken.
    const zorcommon::UniqueDescriptor descriptor(openFolder(folder));
    return !descriptor.valid() || ::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0;
}

}  // namespace platform
}  // namespace zorrt_tool
