// An output that receives bytes as they come, with nothing to stage or rename: standard output,
// another stream of the process's own, an existing FIFO or device.
#ifndef ZORRT_TOOL_DIRECT_OUTPUT_H
#define ZORRT_TOOL_DIRECT_OUTPUT_H

#include "byte_sink.h"

#include <cstdint>
#include <string>

namespace zorrt_tool {

class DirectOutput final : public ByteSink {
public:
    // path "" is standard output as without -o; otherwise a path for which StagedOutput said
    // Direct, and target what it resolved path to (a link's target). Nothing is opened yet, so
    // that a FIFO's reader waits for nothing when the command fails before its first byte.
    DirectOutput(const std::string& path, std::string target);
    ~DirectOutput() override;
    DirectOutput(const DirectOutput&) = delete;
    DirectOutput& operator=(const DirectOutput&) = delete;

    // Readies the output; a FIFO waits here for its reader, as with a shell. False with error().
    bool open();
    bool write(const void* data, std::size_t size) override;
    // Closes what open opened (standard output stays open); false when a write failed.
    bool close();
    const std::string& error() const override { return error_; }

    // How the messages name it: "standard output" or the quoted path.
    const std::string& shown() const { return shown_; }
    std::uint64_t written() const { return written_; }

private:
    bool fail(const std::string& reason);

    std::string path_;  // what is opened
    std::string shown_;
    int descriptor_ = -1;
    bool owned_ = false;
    std::uint64_t written_ = 0;
    std::string error_;
};

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_DIRECT_OUTPUT_H
