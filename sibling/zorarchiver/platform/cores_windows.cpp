/*
 * Counts the bits of the process's affinity mask, falling back to the standard library's count,
 * then to 1.
 */
#include "cores.h"

#include <windows.h>

#include <thread>

namespace zorarchiver {

unsigned availableCores()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned cores = 0;
        // Each pass clears the lowest set bit: 1100, 1000, 0 counts 2.
        for (; process != 0; process &= process - 1)
            ++cores;
        return cores;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

}  // namespace zorarchiver
