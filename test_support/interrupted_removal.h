// The part of TemporaryFolder that differs by system: removing a folder when the user stops the
// program (interrupted_removal_posix.cpp, interrupted_removal_windows.cpp).
#ifndef ZORRT_TEST_SUPPORT_INTERRUPTED_REMOVAL_H
#define ZORRT_TEST_SUPPORT_INTERRUPTED_REMOVAL_H

#include <filesystem>

namespace testing_support {

// From now on, stopping the program removes folder first (in place of any folder armed before).
void armInterruptedRemoval(const std::filesystem::path& folder);
// Stopping the program no longer removes folder; nothing changes when another one is armed.
void forgetInterruptedRemoval(const std::filesystem::path& folder);

}  // namespace testing_support

#endif  // ZORRT_TEST_SUPPORT_INTERRUPTED_REMOVAL_H
