#include "interrupt_cleanup.h"

#include "platform.h"
#include "progress_line.h"
#include "temporary_file.h"
#include "temporary_registry.h"

#include <zorarchiver.h>

#include <pthread.h>
#include <unistd.h>

#include <new>
#include <system_error>

namespace zorrt_tool {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

bool isIgnored(int number)
{
    struct sigaction current {};
    return ::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Ends the process by number with its default action, as if nothing had blocked it.
[[noreturn]] void endBy(int number)
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(number, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
    ::_exit(128 + number);  // only if the signal did not end the process
}

}  // namespace

InterruptCleanup::InterruptCleanup()
{
    sigemptyset(&watched_);
    // A signal ignored by whoever started the tool (nohup, a background job) stays ignored.
    for (const int number : kInterrupts) {
        if (isIgnored(number))
            continue;
        sigaddset(&watched_, number);
        if (wakeSignal_ == 0)
            wakeSignal_ = number;
    }
    ::pthread_sigmask(SIG_BLOCK, &watched_, &previousMask_);

    std::string reason;
    const std::string folder = platform::makePrivateFolder(temporaryFolder(), "zorrt-", reason);
    if (!folder.empty()) {
        temporaryRegistry().setPrivateFolder(folder);
        platform::setTemporaryFolder(folder);
    }
    if (wakeSignal_ == 0)
        return;
    try {
        watcher_ = std::thread([this] { watch(); });
    } catch (const std::system_error&) {
        // Without a watcher the signals must not stay blocked: they end the tool as before.
        wakeSignal_ = 0;
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
}

InterruptCleanup::~InterruptCleanup()
{
    if (watcher_.joinable()) {
        stopping_ = true;
        ::pthread_kill(watcher_.native_handle(), wakeSignal_);
        watcher_.join();
    }
    try {
        temporaryRegistry().removeAll();
    } catch (const std::bad_alloc&) {
        // Removing a folder tree may allocate; what stays is what SIGKILL would leave.
    }
    // A signal that came after the watcher stopped now ends the process as usual.
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void InterruptCleanup::watch()
{
    for (;;) {
        int number = 0;
        if (::sigwait(&watched_, &number) != 0)
            continue;
        if (stopping_)
            return;
        zorarchiverRemoveTemporaries();  // an extraction's hidden names in its destination
        temporaryRegistry().removeAllAndHold();
        clearShownProgressLine();  // the shell's prompt then starts on a clean line
        endBy(number);
    }
}

}  // namespace zorrt_tool
