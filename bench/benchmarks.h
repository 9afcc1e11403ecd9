// Registration of the benchmark families, each with the comparisons the summary prints.
#ifndef ZORRT_BENCH_BENCHMARKS_H
#define ZORRT_BENCH_BENCHMARKS_H

#include "comparison_reporter.h"

#include <vector>

namespace zorbench {

// Repetitions of every case; the summary compares their medians.
constexpr int kRepetitions = 5;

// zorrtReadQolFile on plain and encoded files against reading (and decrypting) by hand.
void registerReadBenchmarks(std::vector<Comparison>& comparisons);

// zorrtExtractZor by path and from a stream against libarchive's own extraction.
void registerExtractBenchmarks(std::vector<Comparison>& comparisons);

}  // namespace zorbench

#endif  // ZORRT_BENCH_BENCHMARKS_H
