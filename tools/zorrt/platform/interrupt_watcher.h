// The interrupts that end the tool, and the cleanup before (interrupt_watcher_posix.cpp,
// interrupt_watcher_windows.cpp).
#ifndef ZORRT_TOOL_INTERRUPT_WATCHER_H
#define ZORRT_TOOL_INTERRUPT_WATCHER_H

#include <functional>
#include <memory>

namespace zorrt_tool::platform {

// Catches the interrupts (SIGINT, SIGTERM and SIGHUP on POSIX; Ctrl+C, Ctrl+Break and the
// console's closing on Windows) for the life of the object: cleanup runs on a thread of its
// own, then the process ends as the interrupt would have ended it (POSIX: by the signal, a
// shell shows 128 + N; Windows: status STATUS_CONTROL_C_EXIT). An interrupt ignored by whoever
// started the tool stays ignored.
class InterruptWatcher final {
public:
    // Holds interrupts back from now on; they wait until start. Make it before any thread.
    InterruptWatcher();
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    void start(std::function<void()> cleanup);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// True once an interrupt has come that will end the process, even before its cleanup has run:
// from then on no output may be put in place. Ask under the lock the cleanup takes first.
bool interruptArrived();
// For a thread that saw interruptArrived(): waits for the cleanup to end the process.
[[noreturn]] void awaitInterruptEnd();

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_INTERRUPT_WATCHER_H
