// The same bytes through the sequential and the parallel deflate decoder, in chunks small
// enough that every input crosses several: the same failure with the same message, and output
// that agrees (whole where the entry reads to its end). The first byte picks the chunk size,
// the next three the declared size; the rest is the stream.
#include "check.h"

#include "zip_data.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zorarchiver;

struct Outcome {
    std::vector<unsigned char> bytes;
    bool ended = false;
    std::string error;
};

Outcome decode(const std::uint8_t* span, std::size_t size, std::uint64_t declared,
               const ParallelUse& use)
{
    const ReadAt readAt = [span, size](std::uint64_t offset, void* into, std::size_t length) {
        if (offset > size || length > size - offset)
            return false;
        std::memcpy(into, span + offset, length);
        return true;
    };
    ZipRecord record;
    record.method = 8;
    record.compressedSize = size;
    record.size = declared;
    ZipData data(readAt, size);
    data.useParallel(use);
    Outcome outcome;
    zorfuzz::require(data.open(record), "a deflated entry does not open");
    for (;;) {
        const void* piece = nullptr;
        std::size_t length = 0;
        const ZipData::Block block = data.readBlock(piece, length);
        if (block != ZipData::Block::Data) {
            outcome.ended = block == ZipData::Block::End;
            if (!outcome.ended)
                outcome.error = data.errorText();
            return outcome;
        }
        const unsigned char* from = static_cast<const unsigned char*>(piece);
        outcome.bytes.insert(outcome.bytes.end(), from, from + length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::size_t chunk = std::size_t(64) << (data[0] % 8);
    const std::uint64_t declared = data[1] | unsigned(data[2]) << 8 | std::uint64_t(data[3]) << 16;
    ParallelUse sequential;
    sequential.fromSize = UINT64_MAX;
    ParallelUse parallel;
    parallel.fromSize = 0;
    parallel.leastWorkers = 1;
    parallel.mostRatio = UINT64_MAX;
    parallel.mostWorkers = 2;
    parallel.tunables.chunkSize = chunk;
    parallel.tunables.readAhead = chunk;
    parallel.tunables.outputCap = 1 << 20;
    const Outcome expected = decode(data + 4, size - 4, declared, sequential);
    const Outcome got = decode(data + 4, size - 4, declared, parallel);
    zorfuzz::require(got.ended == expected.ended, "one decoder ends where the other fails");
    zorfuzz::require(got.error == expected.error, "the decoders fail with different messages");
    const std::size_t common = std::min(got.bytes.size(), expected.bytes.size());
    zorfuzz::require(
        std::equal(got.bytes.begin(), got.bytes.begin() + static_cast<std::ptrdiff_t>(common),
                   expected.bytes.begin()),
        "the decoders' output differs");
    zorfuzz::require(!expected.ended || got.bytes == expected.bytes,
                     "the decoders' output differs in length");
    return 0;
}
