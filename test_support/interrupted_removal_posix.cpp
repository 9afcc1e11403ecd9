/*
 * Keeps one folder name in a static buffer shared with a signal handler. When a stopping signal
 * arrives, the handler has a child process run rm, then raises the signal again under its default
 * action, so the process still ends by that signal.
 */
#include "interrupted_removal.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace testing_support {
namespace {

// A fixed buffer, since the handler may only make async-signal-safe calls.
char removeOnSignal[4096];

constexpr int kStoppingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void removeAndDie(int signal)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/rm", "rm", "-rf", "--", removeOnSignal, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void armInterruptedRemoval(const std::filesystem::path& folder)
{
    const std::string& name = folder.native();
    // The terminator must fit too: 4095 bytes is the longest name armed, and a longer one leaves
    // the earlier state as it was.
    if (name.size() >= sizeof removeOnSignal)
        return;
    std::memcpy(removeOnSignal, name.c_str(), name.size() + 1);
    for (const int signal : kStoppingSignals)
        ::signal(signal, removeAndDie);
}

void forgetInterruptedRemoval(const std::filesystem::path& folder)
{
    if (folder.native() != removeOnSignal)
        return;
    // Handlers go before the name is cleared, so none runs with an empty one.
    for (const int signal : kStoppingSignals)
        ::signal(signal, SIG_DFL);
    removeOnSignal[0] = '\0';
}

}  // namespace testing_support
