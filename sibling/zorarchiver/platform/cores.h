// How many threads the machine offers this process: cores_posix.cpp and cores_windows.cpp.
#ifndef ZORARCHIVER_CORES_H
#define ZORARCHIVER_CORES_H

namespace zorarchiver {

// The cores this process may run on; at least 1.
unsigned availableCores();

}  // namespace zorarchiver

#endif  // ZORARCHIVER_CORES_H
