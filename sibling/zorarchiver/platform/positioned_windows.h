// A positioned call on a file handle: the handle's own position is shared by every thread that
// reads or writes through it, so each call says where it starts. For the Windows files only.
#ifndef ZORARCHIVER_POSITIONED_WINDOWS_H
#define ZORARCHIVER_POSITIONED_WINDOWS_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace zorarchiver {

// The OVERLAPPED that makes ReadFile or WriteFile start at offset.
inline OVERLAPPED overlappedAt(std::uint64_t offset)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// How much of size one call is asked for: a DWORD counts it, and 1 GiB keeps each call short.
inline DWORD pieceOf(std::size_t size)
{
    return size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
}

}  // namespace zorarchiver

#endif  // ZORARCHIVER_POSITIONED_WINDOWS_H
