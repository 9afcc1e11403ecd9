#include "environment.h"

#include <cstdlib>

namespace testing_support {

void setEnvironment(const char* name, const char* value)
{
    // _putenv_s updates the CRT's copy and the process's environment block alike.
    ::_putenv_s(name, value != nullptr ? value : "");
}

}  // namespace testing_support
