// Writing the tool's outputs: directly into an existing FIFO or device, or into a new file under
// a unique name that is then flushed and renamed into place (file_writes_posix.cpp,
// file_writes_windows.cpp). A failure carries the system's own code and text.
#ifndef ZORRT_TOOL_FILE_WRITES_H
#define ZORRT_TOOL_FILE_WRITES_H

#include <system_error.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace zorrt_tool::platform {

enum class DirectWrite { Written, IsRegular, Failed };

// Writes data to the existing non-regular file path (a FIFO, a device) as a shell redirection
// would, without creating, truncating or following a link. IsRegular (nothing written) when
// path turned out to be a regular file after all; Failed with error set.
DirectWrite writeToExisting(const std::string& path, const unsigned char* data, std::size_t size,
                            zorcommon::SystemError& error);

// Opens the existing non-regular file path for writing as writeToExisting does, for output
// that is written piece by piece: a descriptor (closeFile closes it), or -1 with outcome
// IsRegular (nothing is open) or Failed (error set).
int openExisting(const std::string& path, DirectWrite& outcome, zorcommon::SystemError& error);

// When descriptor is a pipe or FIFO with less room than bytes, asks for that much: a reader
// then wakes once per piece rather than at every few pages, which takes a third of the time.
// Only advice: where the system has no such setting, or refuses it, nothing changes.
void enlargePipe(int descriptor, std::size_t bytes);

// The process's own descriptor that path names (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N), when it is open; -1 otherwise and on Windows, which has no such names.
// Opening such a name again would truncate the file a shell redirected to, and a pipe's
// link there leads to no file at all.
int ownDescriptorNamed(const std::string& path);

// Creates the file name exclusively, readable and writable by its owner, after replacing the
// six X before its last suffixLength characters with a unique text. A descriptor open for
// writing (not inherited by children), or -1 with error set.
int createUniqueFile(std::string& name, std::size_t suffixLength, zorcommon::SystemError& error);
// Writes all of data to descriptor.
zorcommon::SystemError writeAll(int descriptor, const void* data, std::size_t size);
// Asks the system to start writing size bytes at offset of descriptor to disk now, so that the
// flush at the end finds less left to write. Only advice: nothing on Windows.
void startWriteback(int descriptor, std::uint64_t offset, std::uint64_t size);

enum class CopyFailure { None, Unsupported, Read, Write };
// Copies stream from its position to its end to descriptor inside the kernel; copied hears of
// each piece. Unsupported, with nothing moved, where the system cannot copy between the two (a
// pipe, another file system, Windows). Nothing may have been read from stream through its
// buffer before.
zorcommon::Failure<CopyFailure> copyInKernel(std::FILE* stream, int descriptor,
                                             const std::function<void(std::size_t bytes)>& copied);

// Sets the permission bits (on Windows only the owner's write bit counts: read-only), flushes
// to disk when durable, and closes descriptor in any case.
zorcommon::SystemError finishFile(int descriptor, unsigned permissions, bool durable);
void closeFile(int descriptor);

enum class PlaceFailure { None, TargetExists, Failed };
// Renames from to target, replacing an existing target only when replace is true (otherwise
// TargetExists), and makes the rename durable.
zorcommon::Failure<PlaceFailure> moveIntoPlace(const std::string& from, const std::string& target,
                                               bool replace);

}  // namespace zorrt_tool::platform

#endif  // ZORRT_TOOL_FILE_WRITES_H
