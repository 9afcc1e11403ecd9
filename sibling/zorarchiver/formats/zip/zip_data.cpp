#include "zip_data.h"
#include "wording.h"

#include "inflater.h"
#include "zip_fields.h"

#include <algorithm>

namespace zorarchiver {
namespace {

const std::uint16_t kStored = 0;
const std::uint16_t kDeflated = 8;
// Read in large blocks: stored entries then reach the disk in 1 MiB pieces, uncopied, and a
// small entry takes one read.
const std::size_t kInputBlock = 1 << 20;
const std::size_t kOutputBlock = 1 << 20;
// Stored data goes to the file in pieces of this size: the page cache takes them faster than
// whole mebibytes (1 GiB stored: 1.3 s where 1 MiB writes took 2.4 s, bsdtar 1.6 s).
const std::size_t kStoredPiece = 64 << 10;
// How far past a small entry one read goes: the next entries' spans, mostly.
const std::size_t kReadAhead = 256 << 10;

}  // namespace

bool supportedMethod(std::uint16_t method) { return method == kStored || method == kDeflated; }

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

ZipData::ZipData(const ReadAt& readAt, std::uint64_t archiveSize)
    : readAt_(readAt), archiveSize_(archiveSize)
{
}

ZipData::~ZipData() = default;

bool ZipData::open(const ZipRecord& record)
{
    record_ = &record;
    read_ = 0;
    produced_ = 0;
    crc_ = 0;
    next_ = nullptr;
    available_ = 0;
    ended_ = false;
    error_.clear();
    if (!supportedMethod(record.method)) {
        error_ = unsupportedMethodReason(record.method);
        return false;
    }
    if (record.method == kDeflated) {
        if (!inflater_)
            inflater_ = makeInflater();
        inflater_->reset();
    }
    return true;
}

ZipData::Block ZipData::fail(const std::string& reason)
{
    error_ = reason;
    return Block::Failed;
}

// The next stretch of the span, from the window when it lies there; a small entry's whole span
// at once, and with it the spans of the small entries after it.
bool ZipData::fillInput()
{
    const std::uint64_t at = record_->dataAt + read_;
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(record_->compressedSize - read_, kInputBlock));
    if (!input_)
        input_.reset(new unsigned char[kInputBlock]);
    if (want == 0)
        return false;
    if (at < windowAt_ || at - windowAt_ > windowSize_ || want > windowSize_ - (at - windowAt_)) {
        const std::size_t ahead = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max(want, kReadAhead), archiveSize_ - at));
        const std::size_t size = want < kReadAhead ? std::max(ahead, want) : want;
        windowSize_ = 0;
        if (size < want || !readAt_(at, input_.get(), size))
            return false;
        windowAt_ = at;
        windowSize_ = size;
    }
    read_ += want;
    next_ = input_.get() + (at - windowAt_);
    available_ = want;
    return true;
}

ZipData::Block ZipData::finish()
{
    if (produced_ < record_->size)
        return fail("its data holds " + plural(produced_, " byte", " bytes") +
                    " where its header declares " + std::to_string(record_->size));
    if (crc_ != record_->crc)
        return fail("its CRC does not match its data");
    return Block::End;
}

ZipData::Block ZipData::readBlock(const void*& data, std::size_t& size)
{
    size = 0;
    if (record_->method == kStored) {
        if (available_ == 0 && read_ == record_->compressedSize)
            return finish();
        if (available_ == 0 && !fillInput())
            return fail("the archive cannot be read inside its data");
        data = next_;
        size = std::min(available_, kStoredPiece);
        next_ += size;
        available_ -= size;
        crc_ = crc32Of(data, size, crc_);
        produced_ += size;
        return Block::Data;
    }
    if (outputCapacity_ == 0) {  // stored entries never need it
        output_.reset(new unsigned char[kOutputBlock]);
        outputCapacity_ = kOutputBlock;
    }
    while (!ended_) {
        if (available_ == 0 && read_ < record_->compressedSize && !fillInput())
            return fail("the archive cannot be read inside its data");
        std::size_t used = 0;
        std::size_t made = 0;
        const Inflater::Result result =
            inflater_->inflate(next_, available_, used, output_.get(), outputCapacity_, made);
        next_ += used;
        available_ -= used;
        if (result == Inflater::Result::Damaged)
            return fail(std::string("its compressed data is damaged: ") + inflater_->errorText());
        ended_ = result == Inflater::Result::StreamEnd;
        if (ended_ && (available_ != 0 || read_ != record_->compressedSize))
            return fail("its compressed data ends before its compressed size");
        if (made != 0) {
            data = output_.get();
            size = made;
            crc_ = crc32Of(data, size, crc_);
            produced_ += size;
            return Block::Data;
        }
        if (!ended_ && used == 0 && available_ == 0 && read_ == record_->compressedSize)
            return fail("its compressed data is truncated");
    }
    return finish();
}

}  // namespace zorarchiver
