#include "parallel_inflate.h"

#include "block_finder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

namespace zorarchiver {
namespace {

// Confirmed stretches waiting for their stand-ins to be resolved: enough that the workers
// resolve some while the first is handed out, few for the memory they hold.
const std::size_t kMostOutgoing = 4;
// Output buffers kept for reuse: as many as go round between a stretch handed out and the next
// one started.
const std::size_t kMostSpare = 4;

}  // namespace

ParallelInflate::ParallelInflate(const ReadAt& readAt, std::uint64_t spanAt, std::uint64_t spanSize,
                                 std::uint64_t declaredSize, const InflateTunables& tunables)
    : readAt_(readAt),
      spanAt_(spanAt),
      spanSize_(spanSize),
      declaredSize_(declaredSize),
      tunables_(tunables),
      // One byte past the declared size is enough to show that the data is longer.
      outputCap_(
          static_cast<std::size_t>(std::min<std::uint64_t>(tunables.outputCap, declaredSize + 1))),
      inFlight_(std::max<std::size_t>(
          tunables.chunksInFlight != 0 ? tunables.chunksInFlight : tunables.threads + 2, 1)),
      chunks_(static_cast<std::size_t>(
          std::max<std::uint64_t>((spanSize + tunables.chunkSize - 1) / tunables.chunkSize, 1)))
{
    window_.reserve(2 * kDeflateWindow);
    for (unsigned i = 0; i < tunables.threads; ++i) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the consumer decodes what none takes
        }
    }
}

ParallelInflate::~ParallelInflate()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

std::uint64_t ParallelInflate::chunkBit(std::size_t index) const
{
    return std::min<std::uint64_t>(std::uint64_t(index) * tunables_.chunkSize, spanSize_) * 8;
}

std::size_t ParallelInflate::chunkOf(std::uint64_t bit) const
{
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(bit / 8 / tunables_.chunkSize, chunks_.size() - 1));
}

void ParallelInflate::work()
{
    std::vector<unsigned char> input;  // kept from chunk to chunk, as its pages are
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] {
            return cancelled_ || !toResolve_.empty() ||
                   (nextToStart_ < chunks_.size() && nextToStart_ < consumerAt_ + inFlight_);
        });
        if (cancelled_)
            return;
        // The consumer waits for these in order: they come first.
        if (!toResolve_.empty()) {
            Confirmed& item = *toResolve_.front();
            toResolve_.pop_front();
            lock.unlock();
            resolve(item, item.windowBefore.data(), item.windowBefore.size());
            lock.lock();
            item.ready = true;
            changed_.notify_all();
            continue;
        }
        const std::size_t index = nextToStart_++;
        Chunk& chunk = chunks_[index];
        if (chunk.state != Chunk::State::Waiting)
            continue;
        if (index < consumerAt_) {
            chunk.state = Chunk::State::Taken;  // the consumer is past it
            continue;
        }
        chunk.state = Chunk::State::Running;
        lock.unlock();
        try {
            decodeChunk(index, chunk, input);
        } catch (const std::bad_alloc&) {
            chunk.found = false;  // the consumer decodes it
        }
        lock.lock();
        chunk.state = Chunk::State::Done;
        changed_.notify_all();
    }
}

// Output buffers go round: fresh memory costs a page fault a page, about as much as the
// decoding that fills it. Both with mutex_ held.
void ParallelInflate::recycle(Stretch& stretch)
{
    if (spare_.size() < kMostSpare)
        spare_.push_back(std::move(stretch));
    stretch = Stretch();
}

void ParallelInflate::reuse(Stretch& stretch)
{
    if (spare_.empty())
        return;
    stretch = std::move(spare_.back());
    spare_.pop_back();
}

bool ParallelInflate::readSpan(std::uint64_t at, std::size_t size,
                               std::vector<unsigned char>& into) const
{
    into.resize(size);
    return size == 0 || readAt_(spanAt_ + at, into.data(), size);
}

// A start found by trial, taken when its first block decodes; the first chunk starts at bit 0,
// with the empty window of a stream's start. A first block longer than the bytes read is read
// again with more.
void ParallelInflate::decodeChunk(std::size_t index, Chunk& chunk,
                                  std::vector<unsigned char>& input)
{
    chunk.found = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reuse(chunk.stretch);
    }
    const std::uint64_t base = chunkBit(index) / 8;
    StretchRequest request;
    request.stopBit = chunkBit(index + 1) - base * 8;
    request.windowKnown = index == 0;
    request.outputCap = outputCap_;
    request.cancelled = &cancelled_;
    std::uint64_t from = 0;
    for (std::uint64_t want = tunables_.chunkSize + tunables_.readAhead;; want *= 2) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(spanSize_ - base, want));
        if (!readSpan(base, size, input))
            return;
        request.data = input.data();
        request.size = input.size();
        const std::uint64_t to = std::min<std::uint64_t>(request.stopBit, std::uint64_t(size) * 8);
        for (;;) {
            if (cancelled_)
                return;
            request.startBit = index == 0 ? 0 : findBlockStart(input.data(), size, from, to);
            if (request.startBit >= to)
                return;
            decodeStretch(request, chunk.stretch);
            if (chunk.stretch.blocks != 0) {
                chunk.found = true;
                chunk.startBit = base * 8 + request.startBit;
                chunk.stretch.endBit += base * 8;
                return;
            }
            if (chunk.stretch.end == Stretch::End::OutOfInput && base + size < spanSize_)
                break;
            // A block too large for the cap says nothing of the start; only damage does.
            if (index == 0 || chunk.stretch.end == Stretch::End::OverCap ||
                chunk.stretch.end == Stretch::End::Cancelled)
                return;
            from = request.startBit + 1;
        }
        from = request.startBit;
    }
}

ParallelInflate::Step ParallelInflate::next(const unsigned char*& data, std::size_t& size)
{
    while (nextPiece_ == pieces_.size()) {
        pieces_.clear();
        nextPiece_ = 0;
        if (handing_) {
            std::lock_guard<std::mutex> lock(mutex_);
            recycle(handing_->stretch);
            handing_.reset();
        }
        if (!outgoing_.empty() && frontReady())
            handOutFront();
        else if (!finished_ && outgoing_.size() < kMostOutgoing)
            confirmNext();
        else if (outgoing_.empty())
            return Step::Resume;
        else
            waitForFront();
    }
    data = pieces_[nextPiece_].data;
    size = pieces_[nextPiece_].size;
    ++nextPiece_;
    return Step::Data;
}

bool ParallelInflate::frontReady()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return outgoing_.front()->ready;
}

// A front no worker has taken yet is resolved here.
void ParallelInflate::waitForFront()
{
    Confirmed& front = *outgoing_.front();
    std::unique_lock<std::mutex> lock(mutex_);
    const auto queued = std::find(toResolve_.begin(), toResolve_.end(), &front);
    if (queued != toResolve_.end()) {
        toResolve_.erase(queued);
        lock.unlock();
        resolve(front, front.windowBefore.data(), front.windowBefore.size());
        lock.lock();
        front.ready = true;
        return;
    }
    changed_.wait(lock, [&] { return front.ready; });
}

void ParallelInflate::handOutFront()
{
    handing_ = std::move(outgoing_.front());
    outgoing_.pop_front();
    const Confirmed& item = *handing_;
    if (item.resolved.size() != 0)
        pieces_.push_back(Piece{item.resolved.data(), item.resolved.size()});
    if (item.stretch.plainSize() != 0)
        pieces_.push_back(
            Piece{item.stretch.plain.data() + item.stretch.plainHistory, item.stretch.plainSize()});
}

// One more stretch from the confirmed boundary: a worker's when it starts there, else the
// consumer's own.
void ParallelInflate::confirmNext()
{
    std::unique_ptr<Confirmed> item(new Confirmed);
    const std::size_t index = chunkOf(confirmedBit_);
    if (!takeWorkersStretch(index, *item)) {
        item.reset(new Confirmed);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            reuse(item->stretch);
        }
        decodeOwnStretch(index, item->stretch);
        item->ready = true;  // its window was known: no stand-ins
    }
    const Stretch& stretch = item->stretch;
    const std::uint64_t size = stretch.markedSize() + stretch.plainSize();
    // Near the declared size the sequential decoder alone says how the data ends: what it
    // reports past that size depends on how far it has read.
    if (made_ + size > declaredSize_)
        return finishAt(confirmedBit_);
    made_ += size;
    moveWindowPast(*item);
    if (!item->ready) {
        std::lock_guard<std::mutex> lock(mutex_);
        toResolve_.push_back(item.get());
        changed_.notify_all();
    }
    outgoing_.push_back(std::move(item));
    switch (stretch.end) {
    case Stretch::End::Boundary: confirmedBit_ = stretch.endBit; return;
    case Stretch::End::OverCap:
    case Stretch::End::Cancelled:
    case Stretch::End::OutOfInput:
        // Cut short by a bound of this decoder, not by the stream: go on from its boundary,
        // unless it did not get past one block.
        if (stretch.blocks != 0 && stretch.endBit / 8 < spanSize_) {
            confirmedBit_ = stretch.endBit;
            return;
        }
        break;
    case Stretch::End::FinalBlock:
    case Stretch::End::Damaged: break;
    }
    finishAt(stretch.blocks != 0 ? stretch.endBit : confirmedBit_);
}

bool ParallelInflate::takeWorkersStretch(std::size_t index, Confirmed& item)
{
    std::unique_lock<std::mutex> lock(mutex_);
    consumerAt_ = index;
    for (std::size_t i = 0; i < index; ++i)
        if (chunks_[i].state == Chunk::State::Done) {
            chunks_[i].state = Chunk::State::Taken;
            recycle(chunks_[i].stretch);
        }
    changed_.notify_all();
    Chunk& chunk = chunks_[index];
    if (workers_.empty()) {
        chunk.state = Chunk::State::Taken;  // no worker to be had: the consumer decodes it
        return false;
    }
    changed_.wait(lock, [&] {
        return chunk.state != Chunk::State::Running && chunk.state != Chunk::State::Waiting;
    });
    if (chunk.state != Chunk::State::Done)
        return false;
    chunk.state = Chunk::State::Taken;
    lock.unlock();
    if (!chunk.found || chunk.startBit != confirmedBit_)
        return false;
    std::swap(item.stretch, chunk.stretch);
    if (!acceptMarked(item)) {
        std::swap(item.stretch, chunk.stretch);
        return false;
    }
    ++counts_.chunksUsed;
    counts_.markedBytes += item.stretch.markedSize();
    return true;
}

// The stretch from the confirmed boundary with the window known, to the next chunk's start.
void ParallelInflate::decodeOwnStretch(std::size_t index, Stretch& stretch)
{
    ++counts_.stretchesOwn;
    const std::uint64_t base = confirmedBit_ / 8;
    const std::uint64_t stop = chunkBit(index + 1);
    StretchRequest request;
    request.startBit = confirmedBit_ - base * 8;
    request.stopBit = stop - base * 8;
    request.windowKnown = true;
    request.window = window_.data();
    request.windowSize = window_.size();
    request.outputCap = outputCap_;
    for (std::uint64_t want = stop / 8 - base + tunables_.readAhead;; want *= 2) {
        const std::uint64_t end = std::min<std::uint64_t>(spanSize_, base + want);
        if (!readSpan(base, static_cast<std::size_t>(end - base), input_)) {
            stretch.marked.clear();
            stretch.plain.clear();
            stretch.blocks = 0;
            stretch.end = Stretch::End::Damaged;
            stretch.endBit = confirmedBit_;
            return;
        }
        request.data = input_.data();
        request.size = input_.size();
        decodeStretch(request, stretch);
        stretch.endBit += base * 8;
        if (stretch.blocks != 0 || stretch.end != Stretch::End::OutOfInput || end == spanSize_)
            return;
    }
}

// A worker's stretch with stand-ins is resolved by a worker later, with a copy of the window
// before it; but within a window's reach of the stream's start a stand-in may point before it,
// and that is checked here, on the whole.
bool ParallelInflate::acceptMarked(Confirmed& item)
{
    if (item.stretch.markedSize() == 0) {
        item.ready = true;
        return true;
    }
    if (window_.size() == kDeflateWindow) {
        item.windowBefore = window_;
        return true;
    }
    const std::size_t unknown = kDeflateWindow - window_.size();
    const std::uint16_t* symbols = item.stretch.marked.data() + kDeflateWindow;
    for (std::size_t i = 0; i < item.stretch.markedSize(); ++i)
        if (symbols[i] >= 256 && symbols[i] - 256u < unknown)
            return false;
    resolve(item, window_.data(), window_.size());
    item.ready = true;
    return true;
}

void ParallelInflate::resolve(Confirmed& item, const unsigned char* window, std::size_t windowSize)
{
    const std::size_t count = item.stretch.markedSize();
    const std::size_t unknown = kDeflateWindow - windowSize;  // stand-ins below it are refused
    item.resolved.resize(count);
    const std::uint16_t* from = item.stretch.marked.data() + kDeflateWindow;
    unsigned char* to = item.resolved.data();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t symbol = from[i];
        to[i] = symbol < 256 ? static_cast<unsigned char>(symbol) : window[symbol - 256 - unknown];
    }
}

// The window after item, from the one before it: only the stand-ins of its last 32 KiB are
// resolved here.
void ParallelInflate::moveWindowPast(const Confirmed& item)
{
    const Stretch& stretch = item.stretch;
    const std::size_t plain = stretch.plainSize();
    const unsigned char* plainBytes = stretch.plain.data() + stretch.plainHistory;
    if (plain >= kDeflateWindow) {
        window_.assign(plainBytes + plain - kDeflateWindow, plainBytes + plain);
        return;
    }
    const std::size_t marked = std::min(stretch.markedSize(), kDeflateWindow - plain);
    const std::size_t kept = std::min(window_.size(), kDeflateWindow - plain - marked);
    std::vector<unsigned char> next(window_.end() - static_cast<std::ptrdiff_t>(kept),
                                    window_.end());
    const std::uint16_t* symbols = stretch.marked.data() + stretch.marked.size() - marked;
    const std::size_t unknown = kDeflateWindow - window_.size();
    for (std::size_t i = 0; i < marked; ++i)
        next.push_back(symbols[i] < 256 ? static_cast<unsigned char>(symbols[i])
                                        : window_[symbols[i] - 256 - unknown]);
    next.insert(next.end(), plainBytes, plainBytes + plain);
    window_.swap(next);
}

void ParallelInflate::finishAt(std::uint64_t bit)
{
    finished_ = true;
    counts_.resumedAt = bit;
    resume_ = ResumePoint();
    resume_.byte = bit / 8;
    resume_.window = window_.data();
    resume_.windowSize = window_.size();  // all confirmed output is handed out before this
    if (bit % 8 == 0)
        return;
    unsigned char byte = 0;
    resume_.readable = readAt_(spanAt_ + bit / 8, &byte, 1);
    resume_.bitCount = 8 - bit % 8;
    resume_.bits = byte >> (bit % 8);
    resume_.byte += 1;
}

}  // namespace zorarchiver
