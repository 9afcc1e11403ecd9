/*
 * Converts with localtime_r, which fills the caller's parts directly.
 */
#include "local_time.h"

namespace zorrt_tool::platform {

bool localTime(std::time_t seconds, std::tm& parts)
{
    return ::localtime_r(&seconds, &parts) != nullptr;
}

}  // namespace zorrt_tool::platform
