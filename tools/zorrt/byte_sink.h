// Where a pass over a file puts its bytes, piece by piece: a staged file, an output written as
// it goes, or nowhere at all.
#ifndef ZORRT_TOOL_BYTE_SINK_H
#define ZORRT_TOOL_BYTE_SINK_H

#include <cstddef>
#include <string>

namespace zorrt_tool {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // False when the bytes could not be taken; error() then says why.
    virtual bool write(const void* data, std::size_t size) = 0;
    virtual const std::string& error() const = 0;

protected:
    ByteSink() = default;
    ByteSink(const ByteSink&) = default;
    ByteSink& operator=(const ByteSink&) = default;
};

// Takes every byte and keeps none: a pass that only checks.
class DiscardingSink final : public ByteSink {
public:
    bool write(const void*, std::size_t) override { return true; }
    const std::string& error() const override { return error_; }

private:
    std::string error_;
};

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_BYTE_SINK_H
