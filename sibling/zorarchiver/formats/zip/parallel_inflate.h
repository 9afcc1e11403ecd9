// One raw deflate stream decoded on several threads. The span is cut into chunks; each worker
// finds a block start in its chunk by trial and decodes from there without the window before it
// (deflate_stretch.h). The consumer takes a chunk's output only when it starts exactly where the
// output before it ended, which makes it exact by induction; any other stretch it decodes itself
// with the window it knows. The consumer only works out each window from the one before; the
// workers turn the stand-ins of whole chunks into bytes. What it will not vouch for (a final block,
// damage, a stream cut short) it leaves to the sequential decoder at the last boundary it reached:
// resumePoint() says where, with the window, so every error is the sequential decoder's own.
#ifndef ZORARCHIVER_PARALLEL_INFLATE_H
#define ZORARCHIVER_PARALLEL_INFLATE_H

#include "deflate_stretch.h"
#include "zip_view.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zorarchiver {

struct InflateTunables {
    std::size_t chunkSize = 2 << 20;   // compressed bytes per chunk
    std::size_t readAhead = 1 << 20;   // bytes past its chunk a stretch may read to its boundary
    std::size_t outputCap = 24 << 20;  // the most bytes one stretch makes
    unsigned threads = 1;              // workers beside the consuming thread
    unsigned chunksInFlight = 0;       // chunks decoded ahead of the consumer; 0: workers + 2
};

// Where the sequential decoder goes on: the payload byte it reads first, the bits of the byte
// before it still unread (bitCount of them, lowest first), and the window before that point.
struct ResumePoint {
    std::uint64_t byte = 0;
    unsigned bits = 0;
    unsigned bitCount = 0;
    const unsigned char* window = nullptr;
    std::size_t windowSize = 0;
    bool readable = true;  // false: the archive could not be read there
};

class ParallelInflate {
public:
    // The stream lies at spanAt, spanSize bytes, read through readAt (from several threads);
    // declaredSize bounds what a stretch makes, as no more than that can be handed out.
    ParallelInflate(const ReadAt& readAt, std::uint64_t spanAt, std::uint64_t spanSize,
                    std::uint64_t declaredSize, const InflateTunables& tunables);
    // Stops the workers and joins them.
    ~ParallelInflate();
    ParallelInflate(const ParallelInflate&) = delete;
    ParallelInflate& operator=(const ParallelInflate&) = delete;

    enum class Step { Data, Resume };
    // The next piece of exact output, valid until the next call; or Resume: the rest is the
    // sequential decoder's, from resumePoint().
    Step next(const unsigned char*& data, std::size_t& size);
    const ResumePoint& resumePoint() const { return resume_; }

    // What the decode took from where, for tests and measurements.
    struct Counts {
        unsigned chunksUsed = 0;        // workers' stretches taken
        unsigned stretchesOwn = 0;      // stretches the consumer decoded itself
        std::uint64_t resumedAt = 0;    // the bit handed to the sequential decoder
        std::uint64_t markedBytes = 0;  // made with stand-ins, resolved once the window is known
    };
    const Counts& counts() const { return counts_; }

private:
    struct Chunk {
        enum class State { Waiting, Running, Done, Taken } state = State::Waiting;
        bool found = false;          // a start that decodes at least one block
        std::uint64_t startBit = 0;  // in the span
        Stretch stretch;
    };

    // A confirmed stretch on its way out, its stand-ins made bytes with the window before it.
    struct Confirmed {
        Stretch stretch;
        std::vector<unsigned char> windowBefore;
        GrowingBuffer<unsigned char> resolved;
        bool ready = false;  // resolved, or nothing to resolve
    };

    void work();
    void recycle(Stretch& stretch);
    void reuse(Stretch& stretch);
    static void resolve(Confirmed& item, const unsigned char* window, std::size_t windowSize);
    void decodeChunk(std::size_t index, Chunk& chunk, std::vector<unsigned char>& input);
    bool readSpan(std::uint64_t at, std::size_t size, std::vector<unsigned char>& into) const;
    void confirmNext();
    bool takeWorkersStretch(std::size_t index, Confirmed& item);
    void decodeOwnStretch(std::size_t index, Stretch& stretch);
    bool acceptMarked(Confirmed& item);
    void moveWindowPast(const Confirmed& item);
    bool frontReady();
    void waitForFront();
    void handOutFront();
    void finishAt(std::uint64_t bit);
    std::uint64_t chunkBit(std::size_t index) const;
    std::size_t chunkOf(std::uint64_t bit) const;

    const ReadAt readAt_;
    const std::uint64_t spanAt_;
    const std::uint64_t spanSize_;
    const std::uint64_t declaredSize_;
    const InflateTunables tunables_;
    const std::size_t outputCap_;
    const std::size_t inFlight_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Chunk> chunks_;
    std::size_t nextToStart_ = 0;
    std::size_t consumerAt_ = 0;  // chunks before it are no longer needed
    std::atomic<bool> cancelled_{false};
    std::vector<std::thread> workers_;
    std::deque<Confirmed*> toResolve_;
    std::vector<Stretch> spare_;

    // The consumer's side.
    std::uint64_t confirmedBit_ = 0;
    std::uint64_t made_ = 0;
    bool finished_ = false;
    std::deque<std::unique_ptr<Confirmed>> outgoing_;
    std::unique_ptr<Confirmed> handing_;  // the stretch whose output is being handed out
    struct Piece {
        const unsigned char* data;
        std::size_t size;
    };
    std::vector<Piece> pieces_;
    std::size_t nextPiece_ = 0;
    std::vector<unsigned char> window_;  // the last bytes confirmed, at most kDeflateWindow
    std::vector<unsigned char> input_;   // the consumer's own stretch's bytes
    ResumePoint resume_;
    Counts counts_;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_PARALLEL_INFLATE_H
