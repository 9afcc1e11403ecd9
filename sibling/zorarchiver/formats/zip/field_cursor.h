// Reads a record's little-endian fields in the order they lie, so the code that reads a record
// reads like its layout. A read past the end yields zeros and leaves the cursor failed.
#ifndef ZORARCHIVER_FIELD_CURSOR_H
#define ZORARCHIVER_FIELD_CURSOR_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorarchiver {

class FieldCursor {
public:
    FieldCursor(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
    std::uint64_t u64() { return take(8); }

    // The next size bytes; empty (and failed) when fewer are left.
    std::string text(std::size_t size)
    {
        const unsigned char* start = bytes(size);
        return start != nullptr ? std::string(reinterpret_cast<const char*>(start), size)
                                : std::string();
    }

    // Where the next size bytes start, or null (and failed) when fewer are left.
    const unsigned char* bytes(std::size_t size)
    {
        if (size > remaining()) {
            failed_ = true;
            at_ = size_;
            return nullptr;
        }
        const unsigned char* start = data_ + at_;
        at_ += size;
        return start;
    }

    void skip(std::size_t size) { bytes(size); }

    std::size_t remaining() const { return size_ - at_; }
    std::size_t offset() const { return at_; }
    // Every read so far lay inside the record.
    bool ok() const { return !failed_; }

private:
    std::uint64_t take(std::size_t size)
    {
        const unsigned char* p = bytes(size);
        std::uint64_t value = 0;
        for (std::size_t i = p != nullptr ? size : 0; i-- > 0;)
            value = value << 8 | p[i];
        return value;
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_FIELD_CURSOR_H
