#include "parallel_inflate.h"

#include "block_finder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace zorarchiver {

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
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] {
            return cancelled_ ||
                   (nextToStart_ < chunks_.size() && nextToStart_ < consumerAt_ + inFlight_);
        });
        if (cancelled_)
            return;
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
            decodeChunk(index, chunk);
        } catch (const std::bad_alloc&) {
            chunk.found = false;  // the consumer decodes it
        }
        lock.lock();
        chunk.state = Chunk::State::Done;
        changed_.notify_all();
    }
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
void ParallelInflate::decodeChunk(std::size_t index, Chunk& chunk)
{
    chunk.found = false;
    const std::uint64_t base = chunkBit(index) / 8;
    std::vector<unsigned char> input;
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
        if (finished_)
            return Step::Resume;
        advance();
    }
    data = pieces_[nextPiece_].data;
    size = pieces_[nextPiece_].size;
    ++nextPiece_;
    return Step::Data;
}

// One more stretch from the confirmed boundary: a worker's when it starts there, else the
// consumer's own.
void ParallelInflate::advance()
{
    pieces_.clear();
    nextPiece_ = 0;
    const std::size_t index = chunkOf(confirmedBit_);
    if (!takeWorkersStretch(index))
        decodeOwnStretch(index);
    const Stretch& stretch = current_;
    // Near the declared size the sequential decoder alone says how the data ends: what it
    // reports past that size depends on how far it has read.
    if (made_ + resolved_.size() + stretch.plainSize() > declaredSize_)
        return finishAt(confirmedBit_);
    queueOutput(stretch);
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

bool ParallelInflate::takeWorkersStretch(std::size_t index)
{
    std::unique_lock<std::mutex> lock(mutex_);
    consumerAt_ = index;
    for (std::size_t i = 0; i < index; ++i)
        if (chunks_[i].state == Chunk::State::Done) {
            chunks_[i].state = Chunk::State::Taken;
            chunks_[i].stretch = Stretch();  // its memory goes back now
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
    if (!chunk.found || chunk.startBit != confirmedBit_ || !resolveMarked(chunk.stretch))
        return false;
    std::swap(current_, chunk.stretch);
    chunk.stretch = Stretch();
    ++counts_.chunksUsed;
    return true;
}

// The stretch from the confirmed boundary with the window known, to the next chunk's start.
void ParallelInflate::decodeOwnStretch(std::size_t index)
{
    ++counts_.stretchesOwn;
    const std::uint64_t base = confirmedBit_ / 8;
    const std::uint64_t stop = chunkBit(index + 1);
    resolved_.clear();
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
            current_.marked.clear();
            current_.plain.clear();
            current_.blocks = 0;
            current_.end = Stretch::End::Damaged;
            current_.endBit = confirmedBit_;
            return;
        }
        request.data = input_.data();
        request.size = input_.size();
        decodeStretch(request, current_);
        current_.endBit += base * 8;
        if (current_.blocks != 0 || current_.end != Stretch::End::OutOfInput || end == spanSize_)
            return;
    }
}

// A worker's stand-ins made bytes with the window before its start; false where one reaches
// before the stream's start.
bool ParallelInflate::resolveMarked(const Stretch& stretch)
{
    resolved_.clear();
    const std::size_t count = stretch.markedSize();
    if (count == 0)
        return true;
    const std::size_t unknown = kDeflateWindow - window_.size();
    resolved_.resize(count);
    const std::uint16_t* from = stretch.marked.data() + kDeflateWindow;
    unsigned char* to = resolved_.data();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t symbol = from[i];
        if (symbol < 256) {
            to[i] = static_cast<unsigned char>(symbol);
            continue;
        }
        const std::size_t at = symbol - 256;
        if (at < unknown)
            return false;
        to[i] = window_[at - unknown];
    }
    return true;
}

void ParallelInflate::queueOutput(const Stretch& stretch)
{
    if (resolved_.size() != 0)
        pieces_.push_back(Piece{resolved_.data(), resolved_.size()});
    if (stretch.plainSize() != 0)
        pieces_.push_back(Piece{stretch.plain.data() + stretch.plainHistory, stretch.plainSize()});
    for (const Piece& piece : pieces_) {
        remember(piece.data, piece.size);
        made_ += piece.size;
    }
}

void ParallelInflate::remember(const unsigned char* data, std::size_t size)
{
    if (size >= kDeflateWindow) {
        window_.assign(data + size - kDeflateWindow, data + size);
        return;
    }
    window_.insert(window_.end(), data, data + size);
    if (window_.size() > kDeflateWindow)
        window_.erase(window_.begin(), window_.end() - kDeflateWindow);
}

void ParallelInflate::finishAt(std::uint64_t bit)
{
    finished_ = true;
    counts_.resumedAt = bit;
    resume_ = ResumePoint();
    resume_.byte = bit / 8;
    resume_.window = window_.data();
    resume_.windowSize = window_.size();
    if (bit % 8 == 0)
        return;
    unsigned char byte = 0;
    resume_.readable = readAt_(spanAt_ + bit / 8, &byte, 1);
    resume_.bitCount = 8 - bit % 8;
    resume_.bits = byte >> (bit % 8);
    resume_.byte += 1;
}

}  // namespace zorarchiver
