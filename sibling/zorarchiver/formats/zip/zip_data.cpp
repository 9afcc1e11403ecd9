#include "zip_data.h"

#include "zip_layout.h"

#include "decoder.h"
#include "password.h"
#include "zip_encryption.h"
#include "zip_fields.h"

#include <plural.h>
#include <algorithm>
#include <cstring>

namespace zorarchiver {

using zorcommon::plural;
namespace {

// Read in large blocks: stored entries then reach the disk in 1 MiB pieces, uncopied, and a
// small entry takes one read that also holds the next entries' spans.
const std::size_t kInputBlock = 1 << 20;
const std::size_t kOutputBlock = 1 << 20;
// Stored data goes to the file in pieces of this size: the page cache takes them faster than
// whole mebibytes (see docs/speed.md).
const std::size_t kStoredPiece = 64 << 10;

// A chunk smaller than this costs more in finding its start than its decoding saves.
const std::uint64_t kSmallestChunk = 256 << 10;
// The parallel decoder's output is handed out in pieces no larger than this.
const std::size_t kParallelPiece = 4 << 20;

const char kUnreadableSpan[] = "the archive cannot be read inside its data";

std::string longerThanDeclared(std::uint64_t size)
{
    return "its data is longer than the " + plural(size, " byte", " bytes") +
           " its header declares";
}

// AE-2 leaves the CRC zero and lets the authentication code alone vouch for the data.
bool checksCrc(const ZipRecord& record)
{
    return !(record.encryption == ZipEncryption::Aes && record.aesVersion == 2);
}

}  // namespace

std::string methodName(std::uint16_t method)
{
    switch (method) {
    case 0: return "stored";
    case 1: return "shrink";
    case 6: return "implode";
    case 8: return "deflate";
    case 9: return "deflate64";
    case 12: return "bzip2";
    case 14: return "lzma";
    case 20: return "zstd";
    case 93: return "zstd";
    case 95: return "xz";
    case 96: return "jpeg";
    case 97: return "wavpack";
    case 98: return "ppmd";
    case 99: return "aes";
    default: return "method " + std::to_string(method);
    }
}

std::string unsupportedMethodReason(std::uint16_t method)
{
    return "it is compressed with " + methodName(method) + ", which zorarchiver does not read";
}

ZipData::ZipData(const ReadAt& readAt, std::uint64_t archiveSize, const Password* password,
                 MakeDecryption makeDecryption)
    : bytes_(archiveSize, readAt, kInputBlock),
      password_(password),
      makeDecryption_(std::move(makeDecryption))
{
}

// Defined here because the header only declares Inflater, and destroying the unique_ptr needs the
// complete type.
ZipData::~ZipData() = default;

bool ZipData::open(const ZipRecord& record)
{
    record_ = &record;
    payloadAt_ = record.dataAt;
    payloadSize_ = record.compressedSize;
    read_ = 0;
    produced_ = 0;
    crc_ = 0;
    next_ = nullptr;
    available_ = 0;
    ended_ = false;
    wrongPassword_ = false;
    decryption_.reset();
    decoder_ = nullptr;
    stopParallel();
    parallelLeft_ = 0;
    parallelUsed_ = false;
    parallelCounts_ = ParallelInflate::Counts();
    error_.clear();
    if (!supportedMethod(record.method)) {
        error_ = unsupportedMethodReason(record.method);
        return false;
    }
    if (record.encrypted() && !startDecryption())
        return false;
    if (record.method != zip::kMethodStored) {
        decoder_ = &decoderFor(record.method);
        StreamFacts facts;
        facts.size = record.size;
        facts.endMarker = (record.flags & zip::kFlagLzmaEndMarker) != 0;
        decoder_->reset(facts);
        startParallel();
    }
    return true;
}

Decoder& ZipData::decoderFor(std::uint16_t method)
{
    for (auto& made : decoders_)
        if (made.first == method)
            return *made.second;
    decoders_.emplace_back(method, makeDecoder(method));
    return *decoders_.back().second;
}

// The header at the span's start opens the entry with the password; the payload is what lies
// between it and the trailer.
bool ZipData::startDecryption()
{
    if (makeDecryption_)
        decryption_ = makeDecryption_(*record_);
    if (!decryption_) {
        error_ = "its encryption is not one zorarchiver reads";
        return false;
    }
    const std::size_t header = decryption_->headerSize();
    const std::size_t trailer = decryption_->trailerSize();
    if (record_->compressedSize < header + trailer) {
        error_ = "its data is shorter than its encryption's header and trailer";
        return false;
    }
    const std::string* password = password_ != nullptr ? password_->get() : nullptr;
    if (password == nullptr) {
        error_ = "it is encrypted and no password was given";
        return false;
    }
    std::vector<unsigned char> bytes(header);
    if (header != 0 && !bytes_.read(record_->dataAt, bytes.data(), header)) {
        error_ = kUnreadableSpan;
        return false;
    }
    if (!decryption_->start(bytes.data(), *password)) {
        wrongPassword_ = true;
        error_ = "wrong password";
        return false;
    }
    payloadAt_ += header;
    payloadSize_ -= header + trailer;
    return true;
}

// Only a large deflated entry pays for the threads, and only when cores are free; the decoder
// must be able to take over in the middle of the stream.
void ZipData::startParallel()
{
    if (record_->method != zip::kMethodDeflated || decryption_ ||
        payloadSize_ < parallelUse_.fromSize || parallelUse_.mostWorkers == 0 ||
        record_->size / parallelUse_.mostRatio > payloadSize_ ||
        !decoder_->resume(nullptr, 0, 0, 0))
        return;
    parallelCores_ = CoreLease::take(parallelUse_.mostWorkers);
    const unsigned workers = parallelCores_.count();
    if (workers == 0 || workers < parallelUse_.leastWorkers) {
        parallelCores_ = CoreLease();
        return;
    }
    InflateTunables tunables = parallelUse_.tunables;
    tunables.threads = workers;
    tunables.chunkSize = static_cast<std::size_t>(std::min<std::uint64_t>(
        tunables.chunkSize, std::max<std::uint64_t>(kSmallestChunk, payloadSize_ / (2 * workers))));
    parallel_.reset(
        new ParallelInflate(bytes_.readAt(), payloadAt_, payloadSize_, record_->size, tunables));
    parallelUsed_ = true;
}

void ZipData::stopParallel()
{
    if (parallel_)
        parallelCounts_ = parallel_->counts();
    parallel_.reset();
    parallelCores_ = CoreLease();
}

ZipData::Block ZipData::fail(const std::string& reason)
{
    stopParallel();  // the workers stop with the entry
    error_ = reason;
    return Block::Failed;
}

// The next stretch of the payload, from the window when it lies there; a small entry's whole
// span at once, and with it the spans of the small entries after it.
bool ZipData::fillInput()
{
    const std::uint64_t at = payloadAt_ + read_;
    // Whole blocks from the payload's start, also after the parallel decoder handed over: the
    // sequential decoder then sees the input as it would have from the start.
    std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(payloadSize_ - read_, kInputBlock - read_ % kInputBlock));
    if (want == 0)
        return false;
    next_ = bytes_.view(at, want, want);
    if (next_ == nullptr || want == 0)
        return false;
    read_ += want;
    available_ = want;
    if (decryption_) {
        if (!decrypted_)
            decrypted_.reset(new unsigned char[kInputBlock]);
        std::memcpy(decrypted_.get(), next_, want);
        decryption_->decrypt(decrypted_.get(), want);
        next_ = decrypted_.get();
    }
    return true;
}

ZipData::Block ZipData::finish()
{
    if (decryption_) {
        std::vector<unsigned char> trailer(decryption_->trailerSize());
        if (!trailer.empty() &&
            !bytes_.read(payloadAt_ + payloadSize_, trailer.data(), trailer.size()))
            return fail(kUnreadableSpan);
        if (!decryption_->finish(trailer.data()))
            return fail("its authentication code does not match its data");
    }
    if (produced_ < record_->size)
        return fail("its data holds " + plural(produced_, " byte", " bytes") +
                    " where its header declares " + std::to_string(record_->size));
    if (checksCrc(*record_) && crc_ != record_->crc)
        return fail("its CRC does not match its data");
    return Block::End;
}

// Every method's one rule: nothing past the declared size is handed out, and data beyond it
// is damage however it was made.
ZipData::Block ZipData::handOut(const unsigned char* data, std::size_t size, const void*& out,
                                std::size_t& outSize)
{
    if (size > record_->size - produced_)
        return fail(longerThanDeclared(record_->size));
    out = data;
    outSize = size;
    crc_ = crc32Of(data, size, crc_);
    produced_ += size;
    return Block::Data;
}

ZipData::Block ZipData::readBlock(const void*& data, std::size_t& size)
{
    size = 0;
    return decoder_ == nullptr ? readStored(data, size) : readDecoded(data, size);
}

ZipData::Block ZipData::readStored(const void*& data, std::size_t& size)
{
    if (available_ == 0 && read_ == payloadSize_)
        return finish();
    if (available_ == 0 && !fillInput())
        return fail(kUnreadableSpan);
    const unsigned char* piece = next_;
    const std::size_t length = std::min(available_, kStoredPiece);
    next_ += length;
    available_ -= length;
    return handOut(piece, length, data, size);
}

// Pieces as the sequential decoder would hand them out, up to the declared size; then the
// sequential decoder itself from where the parallel one stopped.
ZipData::Block ZipData::readParallel(const void*& data, std::size_t& size)
{
    if (parallelLeft_ == 0 &&
        parallel_->next(parallelPiece_, parallelLeft_) == ParallelInflate::Step::Resume) {
        const ResumePoint at = parallel_->resumePoint();
        if (!at.readable)
            return fail(kUnreadableSpan);
        if (!decoder_->resume(at.window, at.windowSize, at.bits, at.bitCount))
            return fail("its compressed data cannot be decoded any further");
        read_ = at.byte;
        next_ = nullptr;
        available_ = 0;
        stopParallel();
        return readDecoded(data, size);
    }
    const std::uint64_t left = record_->size - produced_;
    if (left == 0)
        return fail(longerThanDeclared(record_->size));
    const std::size_t length = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::min(parallelLeft_, kParallelPiece), left));
    const unsigned char* piece = parallelPiece_;
    parallelPiece_ += length;
    parallelLeft_ -= length;
    return handOut(piece, length, data, size);
}

ZipData::Block ZipData::readDecoded(const void*& data, std::size_t& size)
{
    if (parallel_)
        return readParallel(data, size);
    if (outputCapacity_ == 0) {  // stored entries never need it
        output_.reset(new unsigned char[kOutputBlock]);
        outputCapacity_ = kOutputBlock;
    }
    while (!ended_) {
        if (available_ == 0 && read_ < payloadSize_ && !fillInput())
            return fail(kUnreadableSpan);
        // Once the declared size is reached the decoder gets one byte of room: a stream that
        // fills it is longer than declared.
        const std::uint64_t left = record_->size - produced_;
        const std::size_t room =
            left == 0 ? 1
                      : static_cast<std::size_t>(std::min<std::uint64_t>(left, outputCapacity_));
        std::size_t used = 0;
        std::size_t made = 0;
        const Decoder::Result result =
            decoder_->decode(next_, available_, used, output_.get(), room, made);
        next_ += used;
        available_ -= used;
        if (result == Decoder::Result::Damaged)
            return fail(std::string("its compressed data is damaged: ") + decoder_->errorText());
        ended_ = result == Decoder::Result::StreamEnd;
        if (ended_ && (available_ != 0 || read_ != payloadSize_))
            return fail("its compressed data ends before its compressed size");
        if (made != 0)
            return handOut(output_.get(), made, data, size);
        if (!ended_ && used == 0 && available_ == 0 && read_ == payloadSize_)
            return fail("its compressed data is truncated");
        if (!ended_ && used == 0 && available_ != 0)
            return fail("its compressed data cannot be decoded any further");
    }
    stopParallel();
    return finish();
}

}  // namespace zorarchiver
