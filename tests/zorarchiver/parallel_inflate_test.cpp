// The parallel deflate decoder against the sequential one: the same bytes, the same failure and
// message, on streams of every shape zlib makes and on streams made to trip each fallback.
#include "zip_data.h"

#include "environment.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zorarchiver {
namespace {

typedef std::vector<unsigned char> Bytes;

// Text with repeats near and far, as source code and logs have them.
Bytes text(std::size_t size, unsigned seed)
{
    static const char* const words[] = {"deflate ", "window ", "block ",  "the ",
                                        "\n",       "0x1f, ",  "marker ", "chunk ",
                                        "{ ",       "} ",      "return ", "int "};
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) {
        const char* word = words[random() % 12];
        out.insert(out.end(), word, word + std::strlen(word));
        if (random() % 16 == 0)
            out.push_back(static_cast<unsigned char>('a' + random() % 26));
    }
    out.resize(size);
    return out;
}

Bytes noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes out(size);
    for (unsigned char& byte : out)
        byte = static_cast<unsigned char>(random());
    return out;
}

struct Compression {
    int level = 6;
    int strategy = Z_DEFAULT_STRATEGY;
    std::size_t flushEvery = 0;  // bytes of input between flushes; 0: none
    int flush = Z_SYNC_FLUSH;
};

// A raw deflate stream, as zip holds it.
Bytes deflated(const Bytes& input, const Compression& how)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    EXPECT_EQ(deflateInit2(&stream, how.level, Z_DEFLATED, -MAX_WBITS, 8, how.strategy), Z_OK);
    Bytes out(deflateBound(&stream, input.size()) + input.size() / 100 + 4096);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    std::size_t at = 0;
    for (;;) {
        const std::size_t step = how.flushEvery != 0 ? how.flushEvery : input.size();
        const std::size_t take = std::min(step, input.size() - at);
        stream.next_in = const_cast<Bytef*>(input.data() + at);
        stream.avail_in = static_cast<uInt>(take);
        at += take;
        const bool last = at == input.size();
        const int result = deflate(&stream, last ? Z_FINISH : how.flush);
        EXPECT_TRUE(result == Z_OK || result == Z_STREAM_END);
        if (last)
            break;
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// input deflated with a flush every 50,000 bytes, and after the first flush past the middle a
// block of the reserved type.
Bytes withReservedBlockInTheMiddle(const Bytes& input)
{
    Compression sync;
    sync.flushEvery = 50000;
    Bytes span = deflated(input, sync);
    static const unsigned char flush[] = {0, 0, 0xff, 0xff};
    auto at = std::search(span.begin() + span.size() / 2, span.end(), flush, flush + 4);
    EXPECT_NE(at, span.end());
    if (at != span.end())
        at[4] = static_cast<unsigned char>(at[4] | 7);
    return span;
}

std::uint32_t crcOf(const Bytes& bytes)
{
    return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

struct Outcome {
    Bytes bytes;
    bool ended = false;
    std::string error;
    bool parallel = false;
    ParallelInflate::Counts counts;
};

// The stream as one deflated entry's data, read the way an extraction reads it.
Outcome decode(const Bytes& span, std::uint64_t declared, std::uint32_t crc, const ParallelUse& use)
{
    const ReadAt readAt = [&span](std::uint64_t offset, void* into, std::size_t size) {
        if (offset > span.size() || size > span.size() - offset)
            return false;
        std::memcpy(into, span.data() + offset, size);
        return true;
    };
    ZipRecord record;
    record.method = 8;
    record.compressedSize = span.size();
    record.size = declared;
    record.crc = crc;
    ZipData data(readAt, span.size());
    data.useParallel(use);
    Outcome outcome;
    EXPECT_TRUE(data.open(record));
    for (;;) {
        const void* piece = nullptr;
        std::size_t size = 0;
        const ZipData::Block block = data.readBlock(piece, size);
        if (block == ZipData::Block::Data) {
            const unsigned char* from = static_cast<const unsigned char*>(piece);
            outcome.bytes.insert(outcome.bytes.end(), from, from + size);
            continue;
        }
        outcome.ended = block == ZipData::Block::End;
        if (!outcome.ended)
            outcome.error = data.errorText();
        break;
    }
    outcome.parallel = data.decodedInParallel();
    outcome.counts = data.parallelCounts();
    return outcome;
}

ParallelUse sequential()
{
    ParallelUse use;
    use.fromSize = UINT64_MAX;
    return use;
}

ParallelUse parallel(std::size_t chunk, std::size_t cap = 64 << 20)
{
    ParallelUse use;
    use.fromSize = 0;
    use.leastWorkers = 1;
    use.mostRatio = UINT64_MAX;
    use.mostWorkers = 3;
    use.tunables.chunkSize = chunk;
    use.tunables.readAhead = chunk;
    use.tunables.outputCap = cap;
    return use;
}

class ParallelInflateTest : public ::testing::Test {
protected:
    // The budget is the machine's; a small one would leave no worker to test.
    void SetUp() override { testing_support::setEnvironment("ZORARCHIVER_THREADS", "4"); }
    void TearDown() override { testing_support::setEnvironment("ZORARCHIVER_THREADS", nullptr); }
};

// What each case should show beside equal output: that workers' chunks were taken, that the
// consumer decoded stretches itself, that the sequential decoder took over before the end.
enum Expect : unsigned { kChunksTaken = 1, kOwnStretches = 2, kEarlyHandover = 4 };

struct StreamCase {
    const char* name;
    bool noisy;
    Compression how;
    std::size_t chunk;
    unsigned expect;
};

TEST_F(ParallelInflateTest, EqualsSequentialOnZlibStreams)
{
    const StreamCase cases[] = {
        {"level 6", false, {6, Z_DEFAULT_STRATEGY, 0, Z_SYNC_FLUSH}, 16 << 10, kChunksTaken},
        {"level 1", false, {1, Z_DEFAULT_STRATEGY, 0, Z_SYNC_FLUSH}, 5000, kChunksTaken},
        {"level 9", false, {9, Z_DEFAULT_STRATEGY, 0, Z_SYNC_FLUSH}, 12345, kChunksTaken},
        {"tiny chunks", false, {6, Z_DEFAULT_STRATEGY, 0, Z_SYNC_FLUSH}, 700, kOwnStretches},
        {"huffman only", false, {6, Z_HUFFMAN_ONLY, 0, Z_SYNC_FLUSH}, 9000, kChunksTaken},
        {"rle", false, {6, Z_RLE, 0, Z_SYNC_FLUSH}, 9000, kChunksTaken},
        // Fixed blocks are never looked for: every chunk after the first is the consumer's.
        {"fixed blocks", false, {6, Z_FIXED, 0, Z_SYNC_FLUSH}, 9000, kOwnStretches},
        {"stored", true, {0, Z_DEFAULT_STRATEGY, 0, Z_SYNC_FLUSH}, 20000, kChunksTaken},
        {"incompressible", true, {6, Z_DEFAULT_STRATEGY, 0, Z_SYNC_FLUSH}, 30000, kChunksTaken},
        {"sync flushes", false, {6, Z_DEFAULT_STRATEGY, 3001, Z_SYNC_FLUSH}, 4096, kChunksTaken},
        {"full flushes", false, {6, Z_DEFAULT_STRATEGY, 20000, Z_FULL_FLUSH}, 8192, kChunksTaken},
        {"partial flushes", false, {6, Z_DEFAULT_STRATEGY, 777, Z_PARTIAL_FLUSH}, 3000, 0},
        {"block flushes", false, {5, Z_DEFAULT_STRATEGY, 1500, Z_BLOCK}, 3000, 0},
        {"one chunk", false, {6, Z_DEFAULT_STRATEGY, 0, Z_SYNC_FLUSH}, 64 << 20, 0},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes input = c.noisy ? noise(300 << 10, 7) : text(1 << 20, 3);
        const Bytes span = deflated(input, c.how);
        const Outcome expected = decode(span, input.size(), crcOf(input), sequential());
        ASSERT_TRUE(expected.ended) << expected.error;
        ASSERT_EQ(expected.bytes, input);
        const Outcome got = decode(span, input.size(), crcOf(input), parallel(c.chunk));
        ASSERT_TRUE(got.parallel);
        EXPECT_TRUE(got.ended) << got.error;
        EXPECT_TRUE(got.bytes == input);
        if (c.expect & kChunksTaken) {
            EXPECT_GT(got.counts.chunksUsed, 0u);
        }
        if (c.expect & kOwnStretches) {
            EXPECT_GT(got.counts.stretchesOwn, 0u);
        }
    }
}

// A stored block that holds another stream's dynamic blocks: the finder takes them for a start,
// they decode for a while, and only the chain of confirmed boundaries tells them apart.
Bytes falseStarts(const Bytes& decoy, const Bytes& rest, Bytes& clear)
{
    Bytes span;
    clear.clear();
    for (std::size_t at = 0; at < decoy.size(); at += 60000) {
        const std::size_t length = std::min<std::size_t>(60000, decoy.size() - at);
        span.push_back(0);  // not final, stored, padding
        span.push_back(static_cast<unsigned char>(length));
        span.push_back(static_cast<unsigned char>(length >> 8));
        span.push_back(static_cast<unsigned char>(~length));
        span.push_back(static_cast<unsigned char>(~length >> 8));
        span.insert(span.end(), decoy.begin() + at, decoy.begin() + at + length);
        clear.insert(clear.end(), decoy.begin() + at, decoy.begin() + at + length);
    }
    span.insert(span.end(), rest.begin(), rest.end());
    return span;
}

struct DamageCase {
    const char* name;
    std::size_t chunk;
    std::size_t cap;
    unsigned expect;
    // Makes the span and the declared size from a good stream of input.
    void (*make)(Bytes& span, std::uint64_t& declared, const Bytes& input);
};

TEST_F(ParallelInflateTest, EveryFallbackGivesTheSequentialBytesAndError)
{
    const DamageCase cases[] = {
        {"false starts", 10000, 64 << 20, kOwnStretches,
         [](Bytes& span, std::uint64_t& declared, const Bytes& input) {
             Compression sync;
             sync.flushEvery = 5000;
             Bytes clear;
             span = falseStarts(deflated(text(200 << 10, 9), sync), span, clear);
             clear.insert(clear.end(), input.begin(), input.end());
             declared = clear.size();
         }},
        {"output cap", 4096, 50000, kChunksTaken | kOwnStretches,
         [](Bytes& span, std::uint64_t& declared, const Bytes& input) {
             // Long runs of zeros between the text reach the cap in a few small blocks.
             Bytes runs;
             for (std::size_t at = 0; at < input.size(); at += 100000) {
                 runs.insert(runs.end(), input.begin() + at,
                             input.begin() + std::min(input.size(), at + 100000));
                 runs.insert(runs.end(), 300000, 0);
             }
             Compression small;
             small.flushEvery = 20000;
             span = deflated(runs, small);
             declared = runs.size();
         }},
        // Damage inside a block's codes often decodes on to other bytes: the CRC says so.
        {"damage in the middle", 8192, 64 << 20, 0,
         [](Bytes& span, std::uint64_t&, const Bytes&) {
             for (std::size_t i = span.size() / 2; i < span.size() / 2 + 64; ++i)
                 span[i] ^= 0x5a;
         }},
        {"invalid block in the middle", 8192, 64 << 20, kChunksTaken | kEarlyHandover,
         [](Bytes& span, std::uint64_t&, const Bytes& input) {
             span = withReservedBlockInTheMiddle(input);
         }},
        {"ends early", 8192, 64 << 20, kChunksTaken,
         [](Bytes& span, std::uint64_t&, const Bytes&) { span.resize(span.size() * 2 / 3); }},
        {"bytes after its end", 8192, 64 << 20, kChunksTaken,
         [](Bytes& span, std::uint64_t&, const Bytes&) { span.insert(span.end(), 3000, 0x42); }},
        {"bomb declared small", 8192, 64 << 20, 0,
         [](Bytes&, std::uint64_t& declared, const Bytes& input) { declared = input.size() / 3; }},
        // What the sequential decoder reports past the declared size depends on how far it
        // read ahead: damage there, within its input, is what it says.
        {"bomb with damage past its size", 8192, 64 << 20, 0,
         [](Bytes& span, std::uint64_t& declared, const Bytes& input) {
             span = withReservedBlockInTheMiddle(input);
             declared = input.size() / 2 - 1000;
         }},
        {"declared larger", 8192, 64 << 20, kChunksTaken,
         [](Bytes&, std::uint64_t& declared, const Bytes& input) { declared = input.size() + 10; }},
        {"not deflate at all", 8192, 64 << 20, 0,
         [](Bytes& span, std::uint64_t&, const Bytes&) { span = noise(span.size(), 5); }},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes input = text(1 << 20, 11);
        Bytes span = deflated(input, Compression());
        std::uint64_t declared = input.size();
        c.make(span, declared, input);
        const std::uint32_t crc = crcOf(input);
        const Outcome expected = decode(span, declared, crc, sequential());
        const Outcome got = decode(span, declared, crc, parallel(c.chunk, c.cap));
        ASSERT_TRUE(got.parallel);
        EXPECT_EQ(got.ended, expected.ended);
        EXPECT_EQ(got.error, expected.error);
        // Before a failure the sequential decoder hands out what its buffers held: both are
        // the start of the same bytes, whole where the entry reads to its end.
        const std::size_t common = std::min(got.bytes.size(), expected.bytes.size());
        EXPECT_TRUE(
            std::equal(got.bytes.begin(), got.bytes.begin() + common, expected.bytes.begin()));
        if (expected.ended || expected.bytes.size() == declared) {
            EXPECT_TRUE(got.bytes == expected.bytes);
        }
        if (c.expect & kChunksTaken) {
            EXPECT_GT(got.counts.chunksUsed, 0u);
        }
        if (c.expect & kOwnStretches) {
            EXPECT_GT(got.counts.stretchesOwn, 0u);
        }
        if (c.expect & kEarlyHandover) {
            EXPECT_LT(got.counts.resumedAt, std::uint64_t(span.size()) * 8 * 3 / 4);
        }
    }
}

// The threads are used where they pay and where the budget leaves enough of them.
TEST_F(ParallelInflateTest, ChoosesParallelOnlyWhereItPays)
{
    struct Case {
        const char* name;
        const char* threads;  // ZORARCHIVER_THREADS
        std::uint64_t fromSize;
        std::uint64_t mostRatio;
        unsigned leastWorkers;
        bool parallel;
    };
    const Case cases[] = {
        {"large enough", "4", 0, UINT64_MAX, 1, true},
        {"too small", "4", 1 << 30, UINT64_MAX, 1, false},
        {"compressed too well", "4", 0, 1, 1, false},
        {"too few workers left", "4", 0, UINT64_MAX, 4, false},
        {"one thread", "1", 0, UINT64_MAX, 1, false},
    };
    const Bytes input = text(1 << 20, 17);
    const Bytes span = deflated(input, Compression());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::setEnvironment("ZORARCHIVER_THREADS", c.threads);
        ParallelUse use = parallel(16 << 10);
        use.fromSize = c.fromSize;
        use.mostRatio = c.mostRatio;
        use.leastWorkers = c.leastWorkers;
        const Outcome got = decode(span, input.size(), crcOf(input), use);
        EXPECT_EQ(got.parallel, c.parallel);
        EXPECT_TRUE(got.ended) << got.error;
        EXPECT_TRUE(got.bytes == input);
    }
}

// An entry given up in the middle, with workers still busy, releases them with the entry.
TEST_F(ParallelInflateTest, ReadingStoppedEarlyJoinsTheWorkers)
{
    const Bytes input = text(2 << 20, 13);
    const Bytes span = deflated(input, Compression());
    const ReadAt readAt = [&span](std::uint64_t offset, void* into, std::size_t size) {
        std::memcpy(into, span.data() + offset, size);
        return offset + size <= span.size();
    };
    ZipRecord record;
    record.method = 8;
    record.compressedSize = span.size();
    record.size = input.size();
    record.crc = crcOf(input);
    for (int round = 0; round < 20; ++round) {
        ZipData data(readAt, span.size());
        data.useParallel(parallel(4096));
        ASSERT_TRUE(data.open(record));
        const void* piece = nullptr;
        std::size_t size = 0;
        ASSERT_EQ(data.readBlock(piece, size), ZipData::Block::Data);
        EXPECT_EQ(std::memcmp(piece, input.data(), size), 0);
        if (round % 2 == 1) {
            ASSERT_TRUE(data.open(record));  // a new entry: the old stream's workers are gone
        }
    }
}

}  // namespace
}  // namespace zorarchiver
