/*
 * Blocks creation in a folder by taking its write bit, leaving the owner read and search (0500),
 * and later restores full owner access (0700).
 */
#include "test_platform.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace libvq_test {

const char* systemLanguage() { return "en"; }

std::string systemTemporaryDirectory() { return "/tmp/"; }

const char* separators() { return "/"; }

bool denyCreatingFiles(const std::string& directory)
{
    return ::chmod(directory.c_str(), 0500) == 0;
}

void allowCreatingFiles(const std::string& directory) { ::chmod(directory.c_str(), 0700); }

}  // namespace libvq_test
