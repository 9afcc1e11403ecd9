#include "interrupt_watcher.h"

#include "console_events_windows.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace zorrt_tool::platform {
namespace {

// What a console process ended by Ctrl+C reports to the one that waits for it.
constexpr DWORD kInterruptedStatus = 0xC000013A;

}  // namespace

// The console runs its handler on a thread of its own; returning from it would end the process
// at once, so the handler itself cleans up and ends the process.
struct InterruptWatcher::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> cleanup;
    bool started = false;
    bool stopping = false;
};

namespace {

InterruptWatcher::State* watched = nullptr;
std::mutex watchedMutex;
std::atomic<bool> arrived{false};  // an interrupt came to the console's handler

}  // namespace

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    // Whether this handler or the default action ends the process, it ends now.
    arrived = true;
    // Held throughout, so the watcher cannot go away under the handler.
    const std::lock_guard<std::mutex> watching(watchedMutex);
    InterruptWatcher::State* state = watched;
    if (state == nullptr)
        return FALSE;
    std::unique_lock<std::mutex> lock(state->mutex);
    state->changed.wait(lock, [state] { return state->started || state->stopping; });
    if (state->stopping)
        return FALSE;  // the tool is finishing by itself: the default action ends it
    state->cleanup();
    ::TerminateProcess(::GetCurrentProcess(), kInterruptedStatus);
    return TRUE;
}

InterruptWatcher::InterruptWatcher() : state_(std::make_unique<State>())
{
    {
        const std::lock_guard<std::mutex> lock(watchedMutex);
        watched = state_.get();
    }
    ::SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
}

void InterruptWatcher::start(std::function<void()> cleanup)
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->cleanup = std::move(cleanup);
    state_->started = true;
    state_->changed.notify_all();
}

InterruptWatcher::~InterruptWatcher()
{
    {
        // Waits for a handler that is cleaning up: it ends the process before this returns.
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
        state_->changed.notify_all();
    }
    ::SetConsoleCtrlHandler(&onConsoleEvent, FALSE);
    const std::lock_guard<std::mutex> lock(watchedMutex);
    watched = nullptr;
}

bool interruptArrived() { return arrived; }

void awaitInterruptEnd()
{
    for (;;)
        ::Sleep(INFINITE);
}

}  // namespace zorrt_tool::platform
