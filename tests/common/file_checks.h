// What the libvq and crypto tests need of the file system on each system: whether a new file is
// private to this process's user (mode 0600 and our own on POSIX, an owner-only protected DACL
// on Windows), the most generous defaults for new files, and symbolic links.
#ifndef ZOR_TESTS_COMMON_FILE_CHECKS_H
#define ZOR_TESTS_COMMON_FILE_CHECKS_H

#include <string>

namespace zor_test {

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

}  // namespace zor_test

#endif  // ZOR_TESTS_COMMON_FILE_CHECKS_H
