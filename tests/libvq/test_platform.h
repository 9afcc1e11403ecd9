// What the libvq tests do differently on each system.
#ifndef LIBVQ_TESTS_TEST_PLATFORM_H
#define LIBVQ_TESTS_TEST_PLATFORM_H

#include "environment.h"

#include <string>

namespace libvq_test {

using testing_support::setEnvironment;

// The language libvq takes when no locale variable is set: "en" on POSIX; on Windows, "ja" when
// the user's interface is Japanese.
const char* systemLanguage();

// The temporary folder when TMPDIR says nothing, ending in its separator.
std::string systemTemporaryDirectory();

// The characters a folder name may end in as a separator.
const char* separators();

// Takes away the current user's right to create entries in directory, or gives it back.
bool denyCreatingFiles(const std::string& directory);
void allowCreatingFiles(const std::string& directory);

}  // namespace libvq_test

#endif  // LIBVQ_TESTS_TEST_PLATFORM_H
