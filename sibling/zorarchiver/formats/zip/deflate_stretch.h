// One stretch of a deflate stream decoded from a block start to a block boundary, on whatever
// thread: the parallel decoder's unit of work. Without the 32 KiB window before the stretch, its
// bytes are stand-ins ("byte i of the window before me") until the last 32 KiB decoded hold none;
// from there on they are plain bytes. It only takes what every sequential decoder reads the
// same way (complete codes, no reserved symbols) and stops before a final block, so its output
// is the sequential decoder's wherever it says it reached a boundary.
#ifndef ZORARCHIVER_DEFLATE_STRETCH_H
#define ZORARCHIVER_DEFLATE_STRETCH_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zorarchiver {

const std::size_t kDeflateWindow = 32 << 10;

// A growing array that never initialises what it has not written.
template <typename T>
class GrowingBuffer {
public:
    GrowingBuffer() = default;
    GrowingBuffer(GrowingBuffer&& other) noexcept
        : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_)
    {
        other.size_ = 0;
        other.capacity_ = 0;
    }
    GrowingBuffer& operator=(GrowingBuffer&& other) noexcept
    {
        data_ = std::move(other.data_);
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.size_ = 0;
        other.capacity_ = 0;
        return *this;
    }

    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    void resize(std::size_t size)
    {
        reserve(size);
        size_ = size;
    }
    void reserve(std::size_t wanted)
    {
        if (wanted <= capacity_)
            return;
        std::size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
        while (capacity < wanted)
            capacity *= 2;
        std::unique_ptr<T[]> grown(new T[capacity]);
        for (std::size_t i = 0; i < size_; ++i)
            grown[i] = data_[i];
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    void clear() { size_ = 0; }

private:
    std::unique_ptr<T[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

struct StretchRequest {
    const unsigned char* data = nullptr;  // the stream's bytes that the stretch may read
    std::size_t size = 0;
    std::uint64_t startBit = 0;  // a block start, counted from data
    std::uint64_t stopBit = 0;   // stop at the first block boundary at or past this bit
    // The window before startBit when it is known (empty at the stream's start).
    bool windowKnown = false;
    const unsigned char* window = nullptr;
    std::size_t windowSize = 0;
    std::size_t outputCap = 0;  // the most bytes the stretch may make
    const std::atomic<bool>* cancelled = nullptr;
};

struct Stretch {
    // Boundary: stopped at the boundary asked for. The others stopped at endBit, the last
    // boundary reached, with the output made up to it: before a final block, at damage or
    // anything this decoder does not take, past the bytes given, at the output cap, or asked to.
    enum class End { Boundary, FinalBlock, Damaged, OutOfInput, OverCap, Cancelled };
    End end = End::Damaged;
    std::uint64_t endBit = 0;
    unsigned blocks = 0;  // blocks decoded whole
    // The output: first marked symbols (below 256 a byte, else 256 + i for byte i of the
    // unknown window), then plain bytes. Each begins with kDeflateWindow symbols of history
    // that are not output.
    GrowingBuffer<std::uint16_t> marked;
    GrowingBuffer<unsigned char> plain;

    std::size_t markedSize() const { return marked.size() ? marked.size() - kDeflateWindow : 0; }
    std::size_t plainSize() const { return plain.size() ? plain.size() - plainHistory : 0; }
    std::size_t plainHistory = 0;
};

// Decodes request's stretch into result.
void decodeStretch(const StretchRequest& request, Stretch& result);

// The bit where decoding really starts for a block start at bit: for a stored block whose
// header and padding bits are all zero, the last three bits before its length (where a block
// finder looks for it), else bit itself. data holds size bytes.
std::uint64_t canonicalBlockStart(const unsigned char* data, std::size_t size, std::uint64_t bit);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_DEFLATE_STRETCH_H
