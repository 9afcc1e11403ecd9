// Writes an output file so that readers see the old file or the complete new one, never a part:
// a temporary file beside it, flushed to disk, then renamed into place.
#ifndef ZORRT_TOOL_OUTPUT_FILE_H
#define ZORRT_TOOL_OUTPUT_FILE_H

#include "byte_sink.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace zorrt_tool {

class TemporaryFile;

enum class ExistingOutput { Replace, Keep };

// False with a reason in error; then path is as it was and no temporary file remains. With
// ExistingOutput::Keep an existing path is never replaced (error then says so). A symbolic
// link is kept and its target replaced, beside the target (a dangling link's target is
// made); an existing FIFO or device is written to directly, as a shell redirection would, and
// a stream of the process's own ('-' for standard output, /dev/stdout, /proc/self/fd/N) is
// written to as it is open.
bool writeOutputFile(const std::string& path, const unsigned char* data, std::size_t size,
                     ExistingOutput existing, std::string& error);

// An output written piece by piece under a temporary name beside its target (path, or the
// target of the link path), which commit alone puts in place: until then, and whenever the
// owner goes without a commit, path is as it was and the temporary goes.
class StagedOutput final : public ByteSink {
public:
    enum class State { Open, Direct, Failed };
    // Direct: path is an existing FIFO or device, or a stream of the process's own, which is
    // written to directly and whole by writeOutputFile, never staged. Failed: error() says why (an
    // existing path with Keep, a folder, no temporary file).
    StagedOutput(const std::string& path, ExistingOutput existing);
    ~StagedOutput() override;
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    State state() const { return state_; }
    // Where the bytes go: path, or the target of the link path (for Direct, what to open).
    const std::string& target() const { return target_; }
    const std::string& error() const override { return error_; }

    bool write(const void* data, std::size_t size) override;
    // Copies stream from its position to its end, as TemporaryFile::copyFrom does.
    bool copyFrom(std::FILE* stream, const std::function<void(std::size_t bytes)>& copied);
    // Flushes the file to disk and renames it into place, with the replaced file's permissions.
    bool commit();

private:
    bool fail(const std::string& reason);

    std::string target_;
    ExistingOutput existing_;
    std::unique_ptr<TemporaryFile> file_;
    State state_ = State::Failed;
    std::string error_;
};

// True when something (a file, a folder, a dangling link) has the name path.
bool pathExists(const std::string& path);

// True when path is '-' or names one of the process's own open streams: nothing is replaced
// there, so an existing one needs no --force.
bool isOwnStream(const std::string& path);
// The descriptor of that stream ('-': standard output), or -1 when path names none.
int ownStreamDescriptor(const std::string& path);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_OUTPUT_FILE_H
