/*
 * Serves reads of the archive from one cached window. view returns a pointer into it, calling fill
 * when too little of the range is there; read copies out of that view, or bypasses the window for
 * large sizes. The methods are const yet replace the mutable window, so a refill ends earlier
 * views and threads cannot share an object unguarded.
 */
#include "archive_bytes.h"

#include <algorithm>
#include <cstring>

namespace zorarchiver {

bool ArchiveBytes::fill(std::uint64_t offset) const
{
    // offset must not exceed size_, or the subtraction wraps; view checks this first.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(windowSize_, size_ - offset));
    window_.resize(want);
    if (want != 0 && !readAt_(offset, &window_[0], want)) {
        window_.clear();
        return false;
    }
    windowAt_ = offset;
    return true;
}

const unsigned char* ArchiveBytes::view(std::uint64_t offset, std::size_t& size,
                                        std::size_t least) const
{
    if (offset >= size_) {
        size = 0;
        return nullptr;
    }
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>({size, size_ - offset, windowSize_}));
    least = std::min(least, wanted);
    // A 100-byte window at 1000 serves offset 1090 with least 8, since 10 bytes remain there, but
    // is refilled for least 20.
    const bool inside = offset >= windowAt_ && offset - windowAt_ <= window_.size() &&
                        least <= window_.size() - (offset - windowAt_);
    if (!inside && !fill(offset))
        return nullptr;
    const std::size_t at = static_cast<std::size_t>(offset - windowAt_);
    size = std::min(wanted, window_.size() - at);
    return reinterpret_cast<const unsigned char*>(window_.data()) + at;
}

bool ArchiveBytes::read(std::uint64_t offset, void* into, std::size_t size) const
{
    // Compared by subtraction, as offset + size could overflow.
    if (offset > size_ || size > size_ - offset)
        return false;
    if (size == 0)
        return true;
    if (size > windowSize_ / 4)
        return readAt_(offset, into, size);
    std::size_t available = size;
    const unsigned char* p = view(offset, available, size);
    if (p == nullptr || available < size)
        return false;
    std::memcpy(into, p, size);
    return true;
}

bool ArchiveBytes::read(std::uint64_t offset, std::string& into, std::size_t size) const
{
    into.resize(size);
    return size == 0 || read(offset, &into[0], size);
}

}  // namespace zorarchiver
