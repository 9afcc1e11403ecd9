// The archive's bytes, read through a window: the local headers of many small entries lie close
// together, so checking them (or walking them) takes a few reads, not one per header.
#ifndef ZORARCHIVER_ARCHIVE_BYTES_H
#define ZORARCHIVER_ARCHIVE_BYTES_H

#include "zip_view.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorarchiver {

class ArchiveBytes {
public:
    // window: how many bytes one read fetches.
    ArchiveBytes(std::uint64_t size, const ReadAt& readAt, std::size_t window = kWindow)
        : size_(size), readAt_(readAt), windowSize_(window)
    {
    }

    std::uint64_t size() const { return size_; }
    const ReadAt& readAt() const { return readAt_; }

    // size bytes at offset, or false when they lie past the end or cannot be read.
    // Reads of more than a quarter of the window go to readAt directly.
    bool read(std::uint64_t offset, void* into, std::size_t size) const;
    bool read(std::uint64_t offset, std::string& into, std::size_t size) const;
    // Up to size bytes at offset, valid until the next read: what the window holds there when
    // that is at least least bytes (or all that is left of the archive), else a window read
    // anew from offset. size is set to what the view holds; null when nothing can be read.
    const unsigned char* view(std::uint64_t offset, std::size_t& size, std::size_t least) const;

    // What the directory's checks and the local walk read at once.
    static constexpr std::size_t kWindow = 256 << 10;
    std::size_t windowSize() const { return windowSize_; }

private:
    bool fill(std::uint64_t offset) const;

    std::uint64_t size_;
    const ReadAt& readAt_;
    const std::size_t windowSize_;
    mutable std::string window_;
    mutable std::uint64_t windowAt_ = 0;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ARCHIVE_BYTES_H
