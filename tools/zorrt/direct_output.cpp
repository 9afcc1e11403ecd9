/*
 * Sends bytes straight to one of the process's own streams or to an existing path, with the output
 * opened at the first write or by an earlier call to open. Writes pass through open, which returns
 * at once when a descriptor is held. The first failure's message is kept and decides what close
 * returns, so writes belong before close.
 */
#include "direct_output.h"

#include "output_file.h"
#include "platform/file_writes.h"
#include "shown_name.h"

#include <cstdio>
#include <utility>

namespace zorrt_tool {
namespace {

// The pieces that the tool writes are 1 MiB; so much room lets the reader take one at a time.
constexpr std::size_t kPipeRoom = 1u << 20;

}  // namespace

DirectOutput::DirectOutput(const std::string& path, std::string target)
    : path_(std::move(target)),
      shown_(path.empty() || path == "-" ? "standard output" : quotedName(path))
{
}

DirectOutput::~DirectOutput()
{
    if (owned_)
        platform::closeFile(descriptor_);
}

bool DirectOutput::open()
{
    if (descriptor_ >= 0)
        return true;
    const int own = path_.empty() ? 1 : ownStreamDescriptor(path_);
    if (own >= 0) {
        std::fflush(own == 2 ? stderr : stdout);  // what the tool printed comes first
        descriptor_ = own;
        platform::enlargePipe(descriptor_, kPipeRoom);
        return true;
    }
    platform::DirectWrite outcome;
    zorcommon::SystemError failure;
    descriptor_ = platform::openExisting(path_, outcome, failure);
    if (descriptor_ >= 0) {
        // Set only here: the destructor and close leave the process's own streams open.
        owned_ = true;
        platform::enlargePipe(descriptor_, kPipeRoom);
        return true;
    }
    return fail(outcome == platform::DirectWrite::IsRegular
                    ? "it was replaced by a regular file meanwhile"
                    : failure.text);
}

bool DirectOutput::write(const void* data, std::size_t size)
{
    if (!open())
        return false;
    if (const auto failure = platform::writeAll(descriptor_, data, size))
        return fail(failure.text);
    // Counts a piece only after the whole of it went out; a piece that fails midway adds nothing.
    written_ += size;
    return true;
}

bool DirectOutput::close()
{
    if (!owned_)
        return error_.empty();
    // Cleared first, so that the destructor does not close the same descriptor number again.
    owned_ = false;
    platform::closeFile(descriptor_);
    return error_.empty();
}

bool DirectOutput::fail(const std::string& reason)
{
    // A later failure does not replace the first reason.
    if (error_.empty())
        error_ = (path_.empty() ? "cannot write to " + shown_ : "cannot write " + shown_) + ": " +
                 reason;
    return false;
}

}  // namespace zorrt_tool
