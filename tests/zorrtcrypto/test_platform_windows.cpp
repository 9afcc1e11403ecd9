#include "test_platform.h"

namespace zorrtcrypto_test {

// Large pages on Windows need a privilege and an allocation of their own; nothing asks for them,
// so the tests that would look for them skip and never ask advisedForHugePages.
bool hugePagesOnRequest() { return false; }

bool advisedForHugePages(const void*) { return false; }

}  // namespace zorrtcrypto_test
