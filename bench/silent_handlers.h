// Diagnostics handlers for the benchmark: nothing is printed while timing, but the last error
// is kept so that a failing case can say why it was skipped.
#ifndef ZORRT_BENCH_SILENT_HANDLERS_H
#define ZORRT_BENCH_SILENT_HANDLERS_H

#include <string>

namespace zorbench {

// Installs handlers on both channels of zorrt (and through it, of its siblings).
void installSilentHandlers();

// The last text sent to the error channel since the previous call, or an empty text.
std::string takeLastError();

}  // namespace zorbench

#endif  // ZORRT_BENCH_SILENT_HANDLERS_H
