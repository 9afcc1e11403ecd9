// The environment of the test program, as the libraries read it (environment_posix.cpp,
// environment_windows.cpp).
#ifndef ZORRT_TEST_SUPPORT_ENVIRONMENT_H
#define ZORRT_TEST_SUPPORT_ENVIRONMENT_H

namespace testing_support {

// Sets the variable, or removes it when value is null. On Windows an empty value removes it
// too, which the libraries treat as unset.
void setEnvironment(const char* name, const char* value);

}  // namespace testing_support

#endif  // ZORRT_TEST_SUPPORT_ENVIRONMENT_H
