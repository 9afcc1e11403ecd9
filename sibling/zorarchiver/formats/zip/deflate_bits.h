// The bits of one stretch of a deflate stream, least significant first. Past the stretch's end
// it reads zeros and says so, so a decode that ran off its input is told from one that ended
// inside it.
#ifndef ZORARCHIVER_DEFLATE_BITS_H
#define ZORARCHIVER_DEFLATE_BITS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zorarchiver {

class DeflateBits {
public:
    // data holds size bytes; reading starts at bit startBit of data.
    DeflateBits(const unsigned char* data, std::size_t size, std::uint64_t startBit)
        : data_(data), size_(size)
    {
        seek(startBit);
    }

    // The bit that comes next, counted from the start of data.
    std::uint64_t position() const { return next_ * 8 - count_; }
    // Whether a bit past the stretch's end was taken.
    bool overran() const { return position() > std::uint64_t(size_) * 8; }
    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

    void seek(std::uint64_t bit)
    {
        next_ = static_cast<std::size_t>(bit / 8);
        buffer_ = 0;
        count_ = 0;
        refill();
        skip(static_cast<unsigned>(bit % 8));
    }

    // At least 56 bits in the buffer.
    void refill()
    {
        if (next_ + 8 <= size_) {
            buffer_ |= load64(data_ + next_) << count_;
            next_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            const std::uint64_t byte = next_ < size_ ? data_[next_] : 0;
            buffer_ |= byte << count_;
            ++next_;
            count_ += 8;
        }
    }

    std::uint64_t bits() const { return buffer_; }
    void skip(unsigned n)
    {
        buffer_ >>= n;
        count_ -= n;
    }
    // n <= 32 bits, after a refill that holds them.
    std::uint32_t take(unsigned n)
    {
        const std::uint32_t value =
            static_cast<std::uint32_t>(buffer_ & ((std::uint64_t(1) << n) - 1));
        skip(n);
        return value;
    }
    void alignToByte() { skip(count_ % 8); }

private:
    static std::uint64_t load64(const unsigned char* p)
    {
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = value << 8 | p[i];
        return value;
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t next_ = 0;  // the next byte to load
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_DEFLATE_BITS_H
