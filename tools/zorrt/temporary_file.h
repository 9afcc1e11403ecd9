// A new file under a unique name, removed when its owner goes unless it was put in place.
#ifndef ZORRT_TOOL_TEMPORARY_FILE_H
#define ZORRT_TOOL_TEMPORARY_FILE_H

#include <system_error.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace zorrt_tool {

class TemporaryFile final {
public:
    // Creates prefix + "XXXXXX" + suffix exclusively, readable by its owner only. Check
    // isOpen(); error() tells why it failed.
    TemporaryFile(const std::string& prefix, const std::string& suffix);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    // What the system said of the last failure, and whether it was copyFrom's input that failed.
    const zorcommon::SystemError& cause() const { return cause_; }
    bool inputFailed() const { return inputFailed_; }
    // True when putInPlace found its target there and was not to replace it.
    bool targetExisted() const { return targetExisted_; }

    // For a file that finish will flush to disk: the disk is asked to start on every slice as
    // soon as it is written, so that the flush finds little left (a system with plenty of memory
    // would otherwise hold all of a large file until then).
    void writeBackAsItGoes() { writesBack_ = true; }

    bool write(const void* data, std::size_t size);
    // Copies stream to its end into the file; copied, when given, hears of each piece. Nothing
    // may have been read from stream through its buffer before.
    bool copyFrom(std::FILE* stream,
                  const std::function<void(std::size_t bytes)>& copied = nullptr);
    enum class Durability { Synced, Unsynced };
    // Sets the permission bits, flushes to disk unless Unsynced (a copy that lives only as
    // long as the process needs no disk flush) and closes.
    bool finish(unsigned mode, Durability durability = Durability::Synced);
    // Renames the finished file to target; with replace false an existing target is kept
    // (the result is then false, with targetExisted()).
    bool putInPlace(const std::string& target, bool replace);

private:
    // Measured on this kind of disk: 32 MiB slices are as fast as smaller ones behind an
    // encoder, and 8 MiB ones tripled the time of a plain copy through a buffer.
    static constexpr std::uint64_t kWritebackSlice = 32u << 20;

    bool fail(const std::string& what, const zorcommon::SystemError& cause);
    void wrote(std::uint64_t bytes);

    std::string path_;
    std::string error_;
    zorcommon::SystemError cause_;
    bool inputFailed_ = false;
    int descriptor_ = -1;
    bool placed_ = false;
    bool writesBack_ = false;
    bool targetExisted_ = false;
    std::uint64_t written_ = 0;
    std::uint64_t writtenBack_ = 0;
};

// The folder for temporary files: TMPDIR when set, else the system's (/tmp, or GetTempPath's).
std::string temporaryFolder();

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_TEMPORARY_FILE_H
