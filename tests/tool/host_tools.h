// Whether the tests can run the system's own groff and bash (host_tools_posix.cpp,
// host_tools_windows.cpp): a Windows build has neither.
#ifndef ZORRT_TESTS_TOOL_HOST_TOOLS_H
#define ZORRT_TESTS_TOOL_HOST_TOOLS_H

namespace tool_test {

bool hostToolsRun();

}  // namespace tool_test

#endif  // ZORRT_TESTS_TOOL_HOST_TOOLS_H
