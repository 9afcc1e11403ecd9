#include "host_tools.h"

namespace tool_test {

bool hostToolsRun() { return false; }

}  // namespace tool_test
