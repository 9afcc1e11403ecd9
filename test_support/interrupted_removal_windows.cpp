#include "interrupted_removal.h"

#include <windows.h>

#include <mutex>
#include <system_error>

namespace testing_support {
namespace {

std::mutex armedLock;
std::filesystem::path armed;

// Runs on a thread of its own, so ordinary calls are allowed; FALSE lets the default handler
// end the process afterwards.
BOOL WINAPI removeArmed(DWORD)
{
    const std::lock_guard<std::mutex> hold(armedLock);
    std::error_code ignored;
    if (!armed.empty())
        std::filesystem::remove_all(armed, ignored);
    return FALSE;
}

}  // namespace

void armInterruptedRemoval(const std::filesystem::path& folder)
{
    const std::lock_guard<std::mutex> hold(armedLock);
    if (armed.empty())
        ::SetConsoleCtrlHandler(removeArmed, TRUE);
    armed = folder;
}

void forgetInterruptedRemoval(const std::filesystem::path& folder)
{
    const std::lock_guard<std::mutex> hold(armedLock);
    if (armed != folder || armed.empty())
        return;
    ::SetConsoleCtrlHandler(removeArmed, FALSE);
    armed.clear();
}

}  // namespace testing_support
