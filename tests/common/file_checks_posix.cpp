/*
 * Judges a file's privacy by its type, mode and owner, and loosens the defaults for new files
 * through the process-wide umask.
 */
#include "file_checks.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace zor_test {

std::string privateFileProblem(const std::string& path)
{
    struct stat status {};
    // lstat does not follow a symbolic link, so a link to a private file is still reported as not
    // regular.
    if (::lstat(path.c_str(), &status) != 0)
        return "it cannot be examined";
    if (!S_ISREG(status.st_mode))
        return "it is not a regular file";
    // The mask includes the setuid, setgid and sticky bits, so 04600 fails too.
    if ((status.st_mode & 07777) != 0600) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        return std::string("its mode is ") + mode + ", not 0600";
    }
    if (status.st_uid != ::geteuid())
        return "it belongs to another user";
    return std::string();
}

GenerousDefaults::GenerousDefaults(const std::string&) : saved_(::umask(0)) {}

GenerousDefaults::~GenerousDefaults() { ::umask(static_cast<mode_t>(saved_)); }

bool makeSymbolicLink(const std::string& target, const std::string& link)
{
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

}  // namespace zor_test
