/*
 * Converts with localtime_s, which returns zero on success.
 */
#include "local_time.h"

namespace zorrt_tool::platform {

bool localTime(std::time_t seconds, std::tm& parts) { return ::localtime_s(&parts, &seconds) == 0; }

}  // namespace zorrt_tool::platform
