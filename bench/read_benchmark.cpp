// Reading whole files: zorrtReadQolFile against the least work its contract allows, which is
// one read into fresh storage and one copy into the caller's array (after decryption, for an
// encoded file).
#include "benchmarks.h"
#include "fixtures.h"
#include "peak_memory.h"
#include "silent_handlers.h"
#include "text.h"

#include <gcrypt.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace zorbench {
namespace {

constexpr std::uint64_t kSizes[] = {1 * kMiB, 64 * kMiB, 512 * kMiB};
// Time goals apply from this size on; below it fixed costs dominate.
constexpr std::uint64_t kSmallestTimedSize = 64 * kMiB;

// An encoded file: header (authenticated, not encrypted), nonce, ciphertext, tag.
constexpr std::size_t kHeaderSize = 23;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kCiphertextOffset = kHeaderSize + kNonceSize;

using Bytes = std::unique_ptr<unsigned char[]>;

// Left uninitialised like the library's storage: zero-filling would add a pass.
Bytes uninitialisedBytes(std::size_t size) { return Bytes(new unsigned char[size]); }

// unique_ptr does not call its deleter on a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Decrypts one stored file with libgcrypt and closes the handle when it goes out of scope. An
// object serves a single decrypt call, as each call opens a new handle into handle_. Copying is
// deleted because both copies would close the same handle.
class GcmDecryptor {
public:
    GcmDecryptor() = default;
    GcmDecryptor(const GcmDecryptor&) = delete;
    GcmDecryptor& operator=(const GcmDecryptor&) = delete;
    ~GcmDecryptor()
    {
        if (handle_ != nullptr)
            gcry_cipher_close(handle_);
    }

    // stored must hold clearSize + 51 bytes: the header at 0, the nonce at 23, the ciphertext at
    // 35 and the tag right after it. The header is passed as authenticated data, so a change to it
    // fails the tag check as well. The contents of clear count only when the result is 0, since
    // the tag is checked last.
    gcry_error_t decrypt(const unsigned char* key, const unsigned char* stored,
                         std::size_t clearSize, unsigned char* clear)
    {
        gcry_error_t error =
            gcry_cipher_open(&handle_, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0);
        if (error == 0)
            error = gcry_cipher_setkey(handle_, key, ZORRTCRYPTO_KEY_SIZE);
        if (error == 0)
            error = gcry_cipher_setiv(handle_, stored + kHeaderSize, kNonceSize);
        if (error == 0)
            error = gcry_cipher_authenticate(handle_, stored, kHeaderSize);
        if (error == 0)
            error = gcry_cipher_decrypt(handle_, clear, clearSize, stored + kCiphertextOffset,
                                        clearSize);
        if (error == 0)
            error = gcry_cipher_checktag(handle_, stored + kCiphertextOffset + clearSize, kTagSize);
        return error;
    }

private:
    gcry_cipher_hd_t handle_ = nullptr;
};

struct WholeFile {
    Bytes bytes;
    std::size_t size = 0;
};

// The size comes from the open file, and a read that delivers fewer bytes is an error. An empty
// file succeeds with size 0.
bool readWholeFile(const std::string& path, WholeFile& file, std::string& error)
{
    const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    struct stat status;
    if (!in || ::fstat(fileno(in.get()), &status) != 0) {
        error = "cannot open " + path;
        return false;
    }
    file.size = static_cast<std::size_t>(status.st_size);
    file.bytes = uninitialisedBytes(file.size);
    if (std::fread(file.bytes.get(), 1, file.size, in.get()) != file.size) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

// The file's bytes and the caller's array exist together during the copy, so peak memory comes to
// about twice the file size.
bool readByHand(const FileFixture& fixture, ZorByteArray& out, std::string& error)
{
    WholeFile file;
    if (!readWholeFile(fixture.path, file, error))
        return false;
    std::memcpy(out.allocate(file.size), file.bytes.get(), file.size);
    return true;
}

// The stored bytes, the clear text and the caller's array are all alive at the last copy, about
// three times the file size.
bool decodeByHand(const FileFixture& fixture, ZorByteArray& out, std::string& error)
{
    WholeFile file;
    if (!readWholeFile(fixture.path, file, error))
        return false;
    // Keeps the subtraction below from wrapping around: header, nonce and tag alone take 51 bytes.
    if (file.size < kCiphertextOffset + kTagSize) {
        error = fixture.path + " is too short to be encoded";
        return false;
    }
    const std::size_t clearSize = file.size - kCiphertextOffset - kTagSize;
    const Bytes clear = uninitialisedBytes(clearSize);
    GcmDecryptor decryptor;
    const gcry_error_t failed =
        decryptor.decrypt(Fixtures::get().key(), file.bytes.get(), clearSize, clear.get());
    if (failed != 0) {
        error = "cannot decrypt " + fixture.path + ": " + gcry_strerror(failed);
        return false;
    }
    std::memcpy(out.allocate(clearSize), clear.get(), clearSize);
    return true;
}

bool readWithLibrary(const FileFixture& fixture, ZorByteArray& out, std::string& error)
{
    if (zorrtReadQolFile(fixture.path.c_str(), Fixtures::get().context(), out, 0))
        return true;
    error = "zorrtReadQolFile failed on " + fixture.path + ": " + takeLastError();
    return false;
}

using ReadCall = bool (*)(const FileFixture&, ZorByteArray&, std::string&);
using FixtureMaker = const FileFixture& (Fixtures::*)(std::uint64_t);

// Checks one call against the fixture, so that a reader giving wrong bytes is reported as an error
// and not timed. Sizes are compared first, and the checksum is computed only when they agree.
bool deliversClearText(const FileFixture& fixture, ReadCall call, std::string& error)
{
    ZorByteArray out;
    if (!call(fixture, out, error))
        return false;
    if (out.getSize() != fixture.clearSize ||
        checksum(out.getData(), static_cast<std::size_t>(out.getSize())) != fixture.clearChecksum) {
        error = "wrong bytes read from " + fixture.path;
        return false;
    }
    return true;
}

// Runs in three steps: one checked read, the timed loop, then one more read for peak memory. The
// fixture is made by the first case that asks for it, outside the timed loop. Exceptions from
// making it become an error of this case, and the other benchmarks still run.
void measureRead(benchmark::State& state, FixtureMaker makeFixture, std::uint64_t size,
                 ReadCall call)
{
    try {
        const FileFixture& fixture = (Fixtures::get().*makeFixture)(size);
        std::string error;
        // Also warms the page cache for this side, just before it is timed.
        if (!deliversClearText(fixture, call, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (auto _ : state) {
            // Declared inside the loop so that each iteration starts with an empty array and pays
            // for allocating and releasing its storage.
            ZorByteArray out;
            if (!call(fixture, out, error)) {
                // SkipWithError marks the run as failed but does not leave the loop, so the break
                // is needed.
                state.SkipWithError(error.c_str());
                break;
            }
            benchmark::DoNotOptimize(out.getData());
        }
        // The rate counts clear bytes, so for an encoded file the 51 extra stored bytes are left
        // out.
        state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
        // Measured outside the timed loop, because trimming the heap and resetting the kernel's
        // mark would slow the reads. The timed arrays are already gone, so the growth belongs to
        // this one call.
        const auto peak = peakGrowth([&] {
            ZorByteArray out;
            call(fixture, out, error);
        });
        // Without a measurement the counter is not set, and the memory table then leaves the case
        // out.
        if (peak)
            state.counters[kPeakCounter] = static_cast<double>(*peak) / kMiB;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// Every repetition runs for at least about a second, with the number of iterations chosen by the
// benchmark library. Wall time is used, so waiting for the disk counts as well as processor time.
benchmark::internal::Benchmark* registerRead(const std::string& name, FixtureMaker makeFixture,
                                             std::uint64_t size, ReadCall call)
{
    return benchmark::RegisterBenchmark(name.c_str(), measureRead, makeFixture, size, call)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
}

}  // namespace

void registerReadBenchmarks(std::vector<Comparison>& comparisons)
{
    struct Kind {
        const char* name;
        FixtureMaker makeFixture;
        ReadCall byHand;
        double timeGoal;
        bool memoryGoal;
    };
    // The plain baseline only copies, while the encoded one also decrypts. Only plain files carry
    // a memory goal.
    const Kind kinds[] = {
        {"plain", &Fixtures::plainFile, readByHand, 1.10, true},
        {"encoded", &Fixtures::encodedFile, decodeByHand, 1.20, false},
    };
    for (const Kind& kind : kinds) {
        for (const std::uint64_t size : kSizes) {
            // Gives names such as "read/plain/zorrt/64MiB". The same strings go into the
            // registration and the Comparison, because the reporter matches them exactly.
            const std::string prefix = std::string("read/") + kind.name + "/";
            const std::string library = prefix + "zorrt/" + sizeName(size);
            const std::string baseline = prefix + "baseline/" + sizeName(size);
            registerRead(baseline, kind.makeFixture, size, kind.byHand);
            registerRead(library, kind.makeFixture, size, readWithLibrary);
            Comparison comparison;
            comparison.title = std::string("read ") + kind.name + " " + sizeName(size);
            comparison.library = library;
            comparison.baseline = baseline;
            // At 1 MiB the goal is 0, which the time table prints as "(no goal)"; the 64 and 512
            // MiB cases get the kind's own goal.
            comparison.timeGoal = size >= kSmallestTimedSize ? kind.timeGoal : 0;
            // Allows two copies of the file and 2 MiB on top: 4 MiB for a 1 MiB file, 130 MiB for
            // 64 MiB.
            comparison.memoryLimit = kind.memoryGoal ? 2 * size + 2 * kMiB : 0;
            comparisons.push_back(comparison);
        }
    }
}

}  // namespace zorbench
