// The owner of a POSIX file descriptor, closed on every path out of the code that opened it:
// the twin of unique_handle_windows.h. For the POSIX platform files and tests only.
#ifndef ZOR_COMMON_UNIQUE_DESCRIPTOR_POSIX_H
#define ZOR_COMMON_UNIQUE_DESCRIPTOR_POSIX_H

#include <unistd.h>

#include <utility>

namespace zorcommon {

// Move-only; a negative descriptor (what open leaves on failure) is none and is never closed.
class UniqueDescriptor final {
public:
    UniqueDescriptor() noexcept = default;
    explicit UniqueDescriptor(int descriptor) noexcept : descriptor_(descriptor) {}
    UniqueDescriptor(UniqueDescriptor&& other) noexcept : descriptor_(other.release()) {}
    UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;
    ~UniqueDescriptor() { reset(); }

    bool valid() const noexcept { return descriptor_ >= 0; }
    int get() const noexcept { return descriptor_; }

    // Gives the descriptor up without closing it.
    int release() noexcept { return std::exchange(descriptor_, -1); }

    void reset(int descriptor = -1) noexcept
    {
        const int old = std::exchange(descriptor_, descriptor);
        if (old >= 0)
            ::close(old);
    }

    // Closes now, so that a failing close (a late write error) can be reported; true when
    // nothing was held.
    bool close() noexcept
    {
        const int old = release();
        return old < 0 || ::close(old) == 0;
    }

private:
    int descriptor_ = -1;
};

}  // namespace zorcommon

#endif  // ZOR_COMMON_UNIQUE_DESCRIPTOR_POSIX_H
