// The tool's exit statuses, the same for every command.
#ifndef ZORRT_TOOL_EXIT_STATUS_H
#define ZORRT_TOOL_EXIT_STATUS_H

namespace zorrt_tool {

enum ExitStatus { kSuccess = 0, kFailure = 1, kUsage = 2 };

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_EXIT_STATUS_H
