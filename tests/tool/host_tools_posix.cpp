#include "host_tools.h"

namespace tool_test {

bool hostToolsRun() { return true; }

}  // namespace tool_test
