// One diagnostic channel of the tool: the handler texts, gathered into whole lines, converted
// for the terminal, filtered, and written to a stream or kept for the caller.
#ifndef ZORRT_TOOL_LINE_CHANNEL_H
#define ZORRT_TOOL_LINE_CHANNEL_H

#include <cstdio>
#include <functional>
#include <string>

namespace zorrt_tool {

class Cp932ToUtf8;
class ProgressLine;

class LineChannel final {
public:
    using LineFilter = std::function<bool(const std::string& line)>;
    using LineRewrite = std::function<std::string(const std::string& line)>;

    // converter may be null (bytes pass unchanged); it must outlive the channel.
    LineChannel(std::FILE* stream, Cp932ToUtf8* converter) : stream_(stream), converter_(converter)
    {
    }

    // Lines come in pieces when a message outgrows a library's buffer, so only whole lines are
    // converted: a cut would split a two-byte character.
    void receive(const char* text);
    // Hands on a last line that has no line end.
    void flush();

    // Lines for which filter gives false are dropped; an empty filter keeps every line.
    void setFilter(LineFilter filter) { filter_ = std::move(filter); }
    // Each line is rewritten before the filter sees it; an empty rewrite keeps it as it is.
    void setRewrite(LineRewrite rewrite) { rewrite_ = std::move(rewrite); }
    // While set, lines are written above the progress line; null writes them directly.
    void setProgress(ProgressLine* progress) { progress_ = progress; }
    // Until takeCaptured, lines are kept instead of written.
    void startCapture() { capturing_ = true; }
    std::string takeCaptured();

    // Lines handed on since the channel was made (dropped ones excluded).
    std::size_t linesShown() const { return linesShown_; }

private:
    void handOn(const std::string& received);

    std::FILE* stream_;
    Cp932ToUtf8* converter_;
    ProgressLine* progress_ = nullptr;
    LineFilter filter_;
    LineRewrite rewrite_;
    std::string pending_;
    std::string captured_;
    bool capturing_ = false;
    std::size_t linesShown_ = 0;
};

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_LINE_CHANNEL_H
