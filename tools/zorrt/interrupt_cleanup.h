// Removes the temporary files of the operation in progress when the tool is interrupted
// (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl+C, Ctrl+Break, the console closing), then ends
// the process as the interrupt would have, so that the parent sees the conventional status.
#ifndef ZORRT_TOOL_INTERRUPT_CLEANUP_H
#define ZORRT_TOOL_INTERRUPT_CLEANUP_H

#include "platform/interrupt_watcher.h"

namespace zorrt_tool {

class InterruptCleanup final {
public:
    // Holds the interrupts back, points TMPDIR at a new private folder inside it (kept as it
    // was when none can be made), starts watching for them, and then removes the private
    // folders that killed runs of this user left in TMPDIR. Make it before any other thread.
    InterruptCleanup();
    // Removes the private folder and every registered temporary file, then stops watching.
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

private:
    platform::InterruptWatcher watcher_;
};

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_INTERRUPT_CLEANUP_H
