// The files the benchmarks read and extract, made on first use in one temporary folder that is
// removed at exit.
#ifndef ZORRT_BENCH_FIXTURES_H
#define ZORRT_BENCH_FIXTURES_H

#include "temporary_folder.h"

#include <zorrt.h>
#include <zorrtcrypto.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace zorbench {

constexpr std::uint64_t kMiB = 1 << 20;

// A plain or encoded file and what reading it must give.
struct FileFixture {
    std::string path;
    std::uint64_t clearSize = 0;
    std::uint64_t clearChecksum = 0;
};

// A zip archive and what extracting it must give (regular files only).
struct ZipFixture {
    std::string path;
    std::uint64_t archiveSize = 0;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t checksum = 0;  // sum of the files' checksums, so the order does not matter
};

// Failures throw std::runtime_error with a message naming the file.
class Fixtures {
public:
    static Fixtures& get();

    const FileFixture& plainFile(std::uint64_t size);
    // Written with zorrtcryptoEncode; key() decodes it.
    const FileFixture& encodedFile(std::uint64_t size);
    const ZipFixture& zipArchive();

    ZorContext& context() { return *context_; }
    const unsigned char* key() const { return key_; }
    // A path inside the fixture folder that does not exist yet.
    std::string scratchPath(const std::string& name) const;

private:
    struct ContextDeleter {
        void operator()(ZorContext* context) const { zorrtcryptoDestroyContext(context); }
    };

    Fixtures();
    // Throws when the folder's file system has less than bytes (plus a margin) free.
    void ensureRoom(std::uint64_t bytes) const;

    testing_support::TemporaryFolder folder_;
    // The folder's canonical form, so the library and the baselines see the same absolute paths.
    std::string root_;
    unsigned char key_[ZORRTCRYPTO_KEY_SIZE];
    std::unique_ptr<ZorContext, ContextDeleter> context_;
    std::map<std::uint64_t, FileFixture> plainFiles_;
    std::map<std::uint64_t, FileFixture> encodedFiles_;
    std::unique_ptr<ZipFixture> zip_;
};

// Human-readable size such as "64MiB".
std::string sizeName(std::uint64_t bytes);

}  // namespace zorbench

#endif  // ZORRT_BENCH_FIXTURES_H
