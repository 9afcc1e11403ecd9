// The two halves of every failure inside the house's libraries and tool. SystemError is what a
// system call said: its own code (errno on POSIX, the Win32 error on Windows) and its own text,
// so a message keeps Windows' precise wording instead of an errno it was squeezed into.
// Failure<Kind> is a library's result: a kind the caller decides on (never by comparing text),
// with the system's error when a system call was the cause. At the exported interfaces the
// libraries still answer as those interfaces fix (a bool, a message through the handlers).
#ifndef ZOR_COMMON_SYSTEM_ERROR_H
#define ZOR_COMMON_SYSTEM_ERROR_H

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace zorcommon {

struct SystemError {
    std::int64_t code = 0;  // 0: the system reported nothing
    std::string text;       // the system's wording, to stand inside a sentence

    explicit operator bool() const noexcept { return code != 0 || !text.empty(); }
};

// An errno value with the C library's text; the same on every system.
inline SystemError errnoError(int code)
{
    return SystemError{code, std::generic_category().message(code)};
}

// What errno holds now, read before anything else can change it.
inline SystemError lastErrnoError() { return errnoError(errno); }

template <typename Kind>
struct Failure {
    Kind kind = Kind::None;
    SystemError system;

    Failure() = default;
    explicit Failure(Kind failureKind, SystemError cause = {})
        : kind(failureKind), system(std::move(cause))
    {
    }

    // True when something failed, so that `if (auto failure = step())` reads as it means.
    explicit operator bool() const noexcept { return kind != Kind::None; }
};

}  // namespace zorcommon

#endif  // ZOR_COMMON_SYSTEM_ERROR_H
