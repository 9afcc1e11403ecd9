// The order in which the fake sibling libraries were called.
#ifndef ZORRT_TESTS_FAKES_CALL_LOG_H
#define ZORRT_TESTS_FAKES_CALL_LOG_H

#include <string>
#include <vector>

namespace fakes {

std::vector<std::string>& callLog();

}  // namespace fakes

#endif
