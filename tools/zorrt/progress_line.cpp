/*
 * Draws and erases one status line on standard error. A ticker thread waits out kDelay and then
 * redraws every kInterval, while callers change the state under the same mutex. Other calls redraw
 * too, but only while the line is already showing, so the ticker alone makes it appear. An atomic
 * copy of the shown flag lets an interrupt erase the line without taking the mutex.
 */
#include "progress_line.h"

#include "platform/console_text.h"

#include <atomic>
#include <cmath>

namespace zorrt_tool {
namespace {

std::atomic<bool> lineShown{false};
std::atomic<bool> silenced{false};

std::string bytesText(double bytes)
{
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    // 1536 becomes "1.5 KiB". The last unit ends the loop, so 2048 TiB stays "2048.0 TiB" and the
    // index keeps within the array.
    while (bytes >= 1024 && unit + 1 < sizeof units / sizeof units[0]) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

std::string durationText(double seconds)
{
    // Rounded up, so 59.2 seconds read "1 min 0 s" and a remainder under a second is not shown as
    // 0; 3725 seconds read "1 h 2 min", without the seconds.
    const auto whole = static_cast<long long>(std::ceil(seconds));
    if (whole < 60)
        return std::to_string(whole) + " s";
    if (whole < 3600)
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    return std::to_string(whole / 3600) + " h " + std::to_string(whole / 60 % 60) + " min";
}

// Cuts at a character boundary: names in the phase may be UTF-8.
std::string cutTo(const std::string& text, std::size_t columns)
{
    std::size_t shown = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A byte of the form 10xxxxxx continues a UTF-8 character: it is not counted, and the cut
        // never falls before it.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            continue;
        if (shown++ == columns)
            return text.substr(0, at);
    }
    return text;
}

}  // namespace

void silenceForInterrupt() { silenced = true; }

bool silencedForInterrupt() { return silenced; }

void clearShownProgressLine()
{
    static const char kClear[] = "\r\x1b[K";
    // The exchange lets just one of several simultaneous callers write the sequence.
    if (lineShown.exchange(false))
        platform::writeStandardErrorDirectly(kClear, sizeof kClear - 1);
}

std::string progressText(const ProgressState& state, double seconds, int columns)
{
    std::string text = state.phase;
    if (state.countsBytes) {
        text += ": " + bytesText(static_cast<double>(state.bytes));
        if (state.total != 0) {
            // 12 MiB of 200 MiB gives 6. The cap at 100 below matters when more bytes are counted
            // than were announced.
            const auto percent = static_cast<int>(100.0 * static_cast<double>(state.bytes) /
                                                  static_cast<double>(state.total));
            text += " of " + bytesText(static_cast<double>(state.total)) + " (" +
                    std::to_string(percent > 100 ? 100 : percent) + "%)";
        }
    } else if (state.total != 0) {
        text += " (" + bytesText(static_cast<double>(state.total)) + ")";
    }
    if (state.totalEntries != 0)
        text += ", " + std::to_string(state.entries) + " of " + std::to_string(state.totalEntries) +
                " entries";
    // The average since the phase began, not the current speed; 0 when no time has passed, which
    // also leaves out the rate and the time left.
    const double rate = seconds > 0 ? static_cast<double>(state.bytes) / seconds : 0;
    if (state.countsBytes && rate > 0) {
        text += ", " + bytesText(rate) + "/s";
        // Keeps the unsigned subtraction from wrapping and skips an unknown total. With 188 MiB to
        // go at 4 MiB/s the line ends in "47 s left".
        if (state.total > state.bytes)
            text += ", " + durationText(static_cast<double>(state.total - state.bytes) / rate) +
                    " left";
    } else if (!state.countsBytes) {
        text += ", " + durationText(seconds);
    }
    // One column stays free: a line that wrapped could not be overwritten by a carriage return,
    // which goes back only to the start of the last row.
    return cutTo(text, columns > 1 ? static_cast<std::size_t>(columns - 1) : 0);
}

ProgressLine::ProgressLine(bool enabled)
    : enabled_(enabled), started_(std::chrono::steady_clock::now()), phaseStarted_(started_)
{
    if (!enabled_)
        return;
    ticker_ = std::thread([this] { tick(); });
}

void ProgressLine::finish()
{
    if (!enabled_ || finished_)
        return;
    finished_ = true;
    {
        // Set under the mutex, so the ticker cannot miss it between testing stopping_ and going to
        // sleep. The block ends before join, because the ticker needs the mutex to return from its
        // wait.
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    ticker_.join();
    // With the ticker gone and shown_ false after this, no later call draws the line again.
    const std::lock_guard<std::mutex> lock(mutex_);
    clear();
}

void ProgressLine::startPhase(const std::string& phase, std::uint64_t totalBytes, bool countsBytes,
                              std::size_t totalEntries)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    state_ = ProgressState{phase, 0, totalBytes, countsBytes, 0, totalEntries};
    phaseStarted_ = std::chrono::steady_clock::now();
    if (shown_)
        draw();  // a phase that ends between two ticks still shows
}

void ProgressLine::addBytes(std::uint64_t bytes)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    state_.bytes += bytes;
}

void ProgressLine::addEntry(std::uint64_t bytes)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    state_.bytes += bytes;
    ++state_.entries;
    // Between ticks only when a tick is due anyway: thousands of small entries stay cheap.
    if (shown_ && std::chrono::steady_clock::now() - lastDrawn_ >= kInterval)
        draw();
}

void ProgressLine::printAbove(std::FILE* stream, const std::string& text)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const bool wasShown = shown_;
    clear();
    platform::writeText(stream, text);
    std::fflush(stream);
    if (wasShown)
        draw();
}

void ProgressLine::suspend()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Clearing also resets shown_, so startPhase and addEntry stay quiet, and suspended_ stops the
    // ticker's draws. After resume the next tick brings the line back.
    clear();
    suspended_ = true;
}

void ProgressLine::resume()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    suspended_ = false;
}

void ProgressLine::tick()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // True only when finish came before the delay was over: short work never shows a line. The
    // wait releases the mutex, and draw runs with it held again.
    if (wake_.wait_until(lock, started_ + kDelay, [this] { return stopping_; }))
        return;
    do
        draw();
    while (!wake_.wait_for(lock, kInterval, [this] { return stopping_; }));
}

void ProgressLine::draw()
{
    if (suspended_)
        return;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - phaseStarted_;
    // The carriage return overwrites the old line in place, and the closing sequence erases what a
    // longer old text would leave on the right.
    const std::string text =
        "\r" + progressText(state_, seconds.count(), platform::terminalColumns()) + "\x1b[K";
    // Buffered standard output goes out first, or it could land behind the line when both share a
    // terminal.
    std::fflush(stdout);
    platform::writeText(stderr, text);
    std::fflush(stderr);
    shown_ = true;
    lineShown = true;
    lastDrawn_ = std::chrono::steady_clock::now();
}

void ProgressLine::clear()
{
    if (!shown_)
        return;
    platform::writeText(stderr, "\r\x1b[K");
    std::fflush(stderr);
    shown_ = false;
    lineShown = false;
}

}  // namespace zorrt_tool
