// One self-overwriting line on a terminal that shows how far long work has come. It appears
// only after the work has run for a while, and every message is printed above it.
#ifndef ZORRT_TOOL_PROGRESS_LINE_H
#define ZORRT_TOOL_PROGRESS_LINE_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace zorrt_tool {

// What the line says at one moment; pure, so its wording is easy to check.
struct ProgressState {
    std::string phase;         // "extracting pack.zip"
    std::uint64_t bytes = 0;   // done so far
    std::uint64_t total = 0;   // 0: unknown
    bool countsBytes = false;  // false: the work cannot be observed, only timed
    std::size_t entries = 0;
    std::size_t totalEntries = 0;  // 0: no entries to count
};

// "extracting pack.zip: 12.0 MiB of 200 MiB (6%), 3 of 10 entries, 4.0 MiB/s, 47 s left",
// cut to columns - 1 characters.
std::string progressText(const ProgressState& state, double seconds, int columns);

// Clears a progress line that is showing, for an interrupt that ends the tool at once. Safe
// from any thread; a line drawn at the same moment may stay.
void clearShownProgressLine();

// From an interrupt on, nothing more is shown: the process is about to end by it, and what the
// work still says meanwhile (a copy removed under it) would only follow the cleared line.
void silenceForInterrupt();
bool silencedForInterrupt();

class ProgressLine final {
public:
    // With enabled false nothing is ever drawn.
    explicit ProgressLine(bool enabled);
    // Clears the line.
    ~ProgressLine() { finish(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // A new phase: bytes and entries start from zero; the rate counts from now.
    void startPhase(const std::string& phase, std::uint64_t totalBytes, bool countsBytes,
                    std::size_t totalEntries = 0);
    void addBytes(std::uint64_t bytes);
    void addEntry(std::uint64_t bytes);

    bool enabled() const { return enabled_; }

    // Clears the line for good, before data goes to a stream that may share its terminal.
    void finish();

    // Clears the line and keeps it away until resume: someone types at the terminal meanwhile.
    void suspend();
    void resume();

    // Writes text to stream with the line cleared first and drawn again after.
    void printAbove(std::FILE* stream, const std::string& text);

    // How long the work runs before the line appears, and how often it is redrawn.
    static constexpr std::chrono::milliseconds kDelay{500};
    static constexpr std::chrono::milliseconds kInterval{200};

private:
    void tick();
    void draw();   // with mutex_ held
    void clear();  // with mutex_ held

    const bool enabled_;
    const std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point phaseStarted_;
    std::chrono::steady_clock::time_point lastDrawn_;
    ProgressState state_;
    bool shown_ = false;
    bool stopping_ = false;
    bool finished_ = false;
    bool suspended_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread ticker_;
};

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_PROGRESS_LINE_H
