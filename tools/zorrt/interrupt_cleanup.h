// Removes the temporary files of the operation in progress when the tool is interrupted
// (SIGINT, SIGTERM, SIGHUP), then ends the process by the same signal, so that the parent
// sees the conventional status 128 + N.
#ifndef ZORRT_TOOL_INTERRUPT_CLEANUP_H
#define ZORRT_TOOL_INTERRUPT_CLEANUP_H

#include <signal.h>

#include <atomic>
#include <thread>

namespace zorrt_tool {

class InterruptCleanup final {
public:
    // Blocks the signals in this thread and so in every thread made later, points TMPDIR at a
    // new private folder inside it (kept as it was when none can be made), and starts the one
    // thread that waits for them. Make it before any other thread.
    InterruptCleanup();
    // Stops the watcher and removes the private folder and every registered temporary file.
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

private:
    void watch();

    sigset_t watched_;
    sigset_t previousMask_;
    int wakeSignal_ = 0;  // one of the watched signals; 0 when none is watched
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_INTERRUPT_CLEANUP_H
