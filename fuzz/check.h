// What every fuzz target shares: a broken property stops the run, so that libFuzzer keeps the
// input and a replay of it fails.
#ifndef ZORRT_FUZZ_CHECK_H
#define ZORRT_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

namespace zorfuzz {

inline void require(bool holds, const char* finding)
{
    if (holds)
        return;
    std::fprintf(stderr, "FINDING: %s\n", finding);
    std::abort();
}

}  // namespace zorfuzz

#endif  // ZORRT_FUZZ_CHECK_H
