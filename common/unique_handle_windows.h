// Owners of what Win32 hands out: a kernel handle, a search handle, memory from LocalAlloc and a
// SID from AllocateAndInitializeSid, each released on every path out of the code that got it.
// For the Windows platform files and tests only.
#ifndef ZOR_COMMON_UNIQUE_HANDLE_WINDOWS_H
#define ZOR_COMMON_UNIQUE_HANDLE_WINDOWS_H

#include <windows.h>

#include <memory>
#include <utility>

namespace zorcommon {

// A move-only handle closed by Closer::close. Null (what OpenProcessToken, CreateEventW and
// NtCreateFile leave on failure) and INVALID_HANDLE_VALUE (what CreateFileW and FindFirstFileW
// return) both mean no handle: neither is ever closed. The pseudo handle of GetCurrentProcess()
// equals INVALID_HANDLE_VALUE and needs no closing either.
template <typename Closer>
class BasicUniqueHandle final {
public:
    BasicUniqueHandle() noexcept = default;
    explicit BasicUniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
    BasicUniqueHandle(BasicUniqueHandle&& other) noexcept : handle_(other.release()) {}
    BasicUniqueHandle& operator=(BasicUniqueHandle&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    BasicUniqueHandle(const BasicUniqueHandle&) = delete;
    BasicUniqueHandle& operator=(const BasicUniqueHandle&) = delete;
    ~BasicUniqueHandle() { reset(); }

    bool valid() const noexcept { return isHandle(handle_); }
    explicit operator bool() const noexcept { return valid(); }
    HANDLE get() const noexcept { return handle_; }

    // The slot for a call that hands its handle out through a pointer; what was held is closed
    // first.
    HANDLE* receive() noexcept
    {
        reset();
        return &handle_;
    }

    // Gives the handle up without closing it.
    HANDLE release() noexcept { return std::exchange(handle_, nullptr); }

    void reset(HANDLE handle = nullptr) noexcept
    {
        const HANDLE old = std::exchange(handle_, handle);
        if (isHandle(old))
            Closer::close(old);
    }

    // Closes now, so that a failing close can be reported; true when nothing was held.
    bool close() noexcept
    {
        const HANDLE old = release();
        return !isHandle(old) || Closer::close(old);
    }

private:
    static bool isHandle(HANDLE handle) noexcept
    {
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    }

    HANDLE handle_ = nullptr;
};

struct KernelHandleCloser {
    static bool close(HANDLE handle) noexcept { return ::CloseHandle(handle) != 0; }
};

struct SearchHandleCloser {
    static bool close(HANDLE handle) noexcept { return ::FindClose(handle) != 0; }
};

// Files, processes, threads, events, tokens: whatever CloseHandle closes.
using UniqueHandle = BasicUniqueHandle<KernelHandleCloser>;
// A search of FindFirstFileW.
using UniqueSearchHandle = BasicUniqueHandle<SearchHandleCloser>;

struct LocalFreer {
    void operator()(void* memory) const noexcept { ::LocalFree(memory); }
};

// Memory that Win32 allocated for the caller with LocalAlloc: FormatMessage's text with
// FORMAT_MESSAGE_ALLOCATE_BUFFER, the security descriptors of GetSecurityInfo, the ACLs of
// SetEntriesInAcl.
template <typename T = void>
using LocalPointer = std::unique_ptr<T, LocalFreer>;

struct SidFreer {
    void operator()(void* sid) const noexcept { ::FreeSid(sid); }
};

// A SID from AllocateAndInitializeSid.
using AllocatedSid = std::unique_ptr<void, SidFreer>;

}  // namespace zorcommon

#endif  // ZOR_COMMON_UNIQUE_HANDLE_WINDOWS_H
