// The routine the console calls on Ctrl+C, Ctrl+Break, its closing and the system's shutdown:
// registered by InterruptWatcher, and named here so that a test without a console can call it as
// the console would, on a thread of its own.
#ifndef ZORRT_TOOL_CONSOLE_EVENTS_WINDOWS_H
#define ZORRT_TOOL_CONSOLE_EVENTS_WINDOWS_H

#include <windows.h>

namespace zorrt_tool::platform {

// For an interrupt, once the watcher started: runs its cleanup and ends the process with
// STATUS_CONTROL_C_EXIT. FALSE for other events, and when no watcher is running.
BOOL WINAPI onConsoleEvent(DWORD event);

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_CONSOLE_EVENTS_WINDOWS_H
