#include "line_channel.h"

#include "cp932_to_utf8.h"
#include "platform/console_text.h"
#include "progress_line.h"

#include <printable_name.h>

namespace zorrt_tool {
namespace {

// A line as it may reach a terminal or a file. zorrt's catalogued texts are fixed, so a name in
// them arrives as it was given; the whole line is escaped here instead, but for its line end.
// Escaping an escaped name again changes nothing. A line that is no UTF-8 (a Japanese message
// for a terminal of another code page) keeps its bytes above 0x7F, which are its characters,
// and loses only the controls, which no code page uses for text.
std::string shownLine(const std::string& line)
{
    const bool ended = !line.empty() && line.back() == '\n';
    const std::string body = line.substr(0, line.size() - (ended ? 1 : 0));
    std::string shown;
    if (isUtf8(body)) {
        shown = zorcommon::printableName(body);
    } else {
        for (const char c : body) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F)
                shown += zorcommon::printableName(std::string(1, c));
            else
                shown += c;
        }
    }
    return ended ? shown + "\n" : shown;
}

}  // namespace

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
    if ((filter_ && !filter_(line)) || silencedForInterrupt())
        return;
    ++linesShown_;
    // Texts in UTF-8 already (English messages, names from the archive) pass unchanged.
    const std::string shown =
        shownLine(converter_ != nullptr && !isUtf8(line) ? converter_->convert(line) : line);
    if (capturing_)
        captured_ += shown;
    else if (progress_ != nullptr)
        progress_->printAbove(stream_, shown);
    else
        platform::writeText(stream_, shown);
}

}  // namespace zorrt_tool
