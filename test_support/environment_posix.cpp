/*
 * Changes the test program's environment through the C library, overwriting any earlier value.
 */
#include "environment.h"

#include <cstdlib>

namespace testing_support {

void setEnvironment(const char* name, const char* value)
{
    // An empty value still leaves the variable set here.
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

}  // namespace testing_support
