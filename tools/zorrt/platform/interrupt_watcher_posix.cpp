#include "interrupt_watcher.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <thread>

namespace zorrt_tool::platform {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> arrived{false};  // the watcher took an interrupt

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

struct InterruptWatcher::State {
    sigset_t watched;
    sigset_t previousMask;
    int wakeSignal = 0;  // one of the watched signals; 0 when none is watched
    std::atomic<bool> stopping{false};
    std::thread watcher;
};

InterruptWatcher::InterruptWatcher() : state_(std::make_unique<State>())
{
    sigemptyset(&state_->watched);
    // A signal ignored by whoever started the tool (nohup, a background job) stays ignored.
    for (const int number : kInterrupts) {
        if (isIgnored(number))
            continue;
        sigaddset(&state_->watched, number);
        if (state_->wakeSignal == 0)
            state_->wakeSignal = number;
    }
    // Blocked in this thread and so in every thread made later; only the watcher takes them.
    ::pthread_sigmask(SIG_BLOCK, &state_->watched, &state_->previousMask);
}

void InterruptWatcher::start(std::function<void()> cleanup)
{
    if (state_->wakeSignal == 0)
        return;
    State& state = *state_;
    try {
        state.watcher = std::thread([&state, cleanup = std::move(cleanup)] {
            for (;;) {
                int number = 0;
                if (::sigwait(&state.watched, &number) != 0)
                    continue;
                if (state.stopping)
                    return;
                arrived = true;
                cleanup();
                endBy(number);
            }
        });
    } catch (const std::system_error&) {
        // Without a watcher the signals must not stay blocked: they end the tool as before.
        state.wakeSignal = 0;
        ::pthread_sigmask(SIG_SETMASK, &state.previousMask, nullptr);
    }
}

bool interruptArrived()
{
    if (arrived)
        return true;
    // Every thread blocks the interrupts, so one sent is pending until the watcher takes it.
    sigset_t pending;
    if (::sigpending(&pending) != 0)
        return false;
    for (const int number : kInterrupts)
        if (sigismember(&pending, number) == 1)
            return true;
    return false;
}

void awaitInterruptEnd()
{
    for (;;)
        ::pause();
}

InterruptWatcher::~InterruptWatcher()
{
    if (state_->watcher.joinable()) {
        state_->stopping = true;
        ::pthread_kill(state_->watcher.native_handle(), state_->wakeSignal);
        state_->watcher.join();
    }
    // A signal that came after the watcher stopped now ends the process as usual.
    ::pthread_sigmask(SIG_SETMASK, &state_->previousMask, nullptr);
}

}  // namespace zorrt_tool::platform
