// The local time of a moment, without the C library's shared buffer (local_time_posix.cpp,
// local_time_windows.cpp).
#ifndef ZORRT_TOOL_LOCAL_TIME_H
#define ZORRT_TOOL_LOCAL_TIME_H

#include <ctime>

namespace zorrt_tool::platform {

// The local time of seconds; false when it has none.
bool localTime(std::time_t seconds, std::tm& parts);

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_LOCAL_TIME_H
