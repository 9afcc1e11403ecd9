#include "line_channel.h"

#include "cp932_to_utf8.h"
#include "platform.h"
#include "progress_line.h"

namespace zorrt_tool {

void LineChannel::receive(const char* text)
{
    if (text == nullptr)
        return;
    pending_ += text;
    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1)
        handOn(pending_.substr(start, end + 1 - start));
    pending_.erase(0, start);
}

void LineChannel::flush()
{
    if (!pending_.empty())
        handOn(pending_);
    pending_.clear();
    if (!capturing_)
        std::fflush(stream_);
}

std::string LineChannel::takeCaptured()
{
    flush();
    capturing_ = false;
    std::string result;
    result.swap(captured_);
    return result;
}

void LineChannel::handOn(const std::string& received)
{
    const std::string line = rewrite_ ? rewrite_(received) : received;
    if (filter_ && !filter_(line))
        return;
    ++linesShown_;
    // Texts in UTF-8 already (English messages, names from the archive) pass unchanged.
    const std::string shown =
        converter_ != nullptr && !isUtf8(line) ? converter_->convert(line) : line;
    if (capturing_)
        captured_ += shown;
    else if (progress_ != nullptr)
        progress_->printAbove(stream_, shown);
    else
        platform::writeText(stream_, shown);
}

}  // namespace zorrt_tool
