// What the crypto library's tests observe differently on each system.
#ifndef ZORRTCRYPTO_TESTS_TEST_PLATFORM_H
#define ZORRTCRYPTO_TESTS_TEST_PLATFORM_H

namespace zorrtcrypto_test {

// True when the system gives memory huge pages on request (Linux with transparent huge pages
// in "madvise" or "always" mode); Windows gives heap memory none.
bool hugePagesOnRequest();

// True when the memory at address has been advised to use huge pages.
bool advisedForHugePages(const void* address);

}  // namespace zorrtcrypto_test

#endif  // ZORRTCRYPTO_TESTS_TEST_PLATFORM_H
