// Writes the archive the extraction benchmarks use.
#ifndef ZORRT_BENCH_ZIP_WRITER_H
#define ZORRT_BENCH_ZIP_WRITER_H

#include "fixtures.h"

#include <string>

namespace zorbench {

// Roughly what the archive holds before compression.
constexpr std::uint64_t kZipContentBytes = 344 * kMiB;

// Writes a deflated zip at path: four large files and a thousand small ones in ten folders.
// Throws std::runtime_error on failure.
ZipFixture writeZip(const std::string& path);

}  // namespace zorbench

#endif  // ZORRT_BENCH_ZIP_WRITER_H
