#include "benchmarks.h"
#include "comparison_reporter.h"
#include "silent_handlers.h"

#include <benchmark/benchmark.h>
#include <gcrypt.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Set up as zorrtcrypto sets it up, so both sides decrypt under the same settings whichever
// runs first.
bool setUpLibgcrypt()
{
    if (gcry_check_version(GCRYPT_VERSION) == nullptr)
        return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
}

bool given(const std::vector<char*>& args, const char* flag)
{
    for (const char* arg : args)
        if (std::strncmp(arg, flag, std::strlen(flag)) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // Repetitions of the library and of its baseline run interleaved, so that neither side
    // gets the warmer caches or the quieter minute.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    if (!given(args, "--benchmark_enable_random_interleaving"))
        args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    if (!setUpLibgcrypt()) {
        std::cerr << "libgcrypt is older than " << GCRYPT_VERSION << "\n";
        return 1;
    }
    zorbench::installSilentHandlers();
    std::vector<zorbench::Comparison> comparisons;
    zorbench::registerReadBenchmarks(comparisons);
    zorbench::registerExtractBenchmarks(comparisons);

    const auto options = ::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular;
    zorbench::ComparisonReporter reporter(options, comparisons);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
