#include "message_sink.h"

#include "events.h"
#include "handlers.h"

namespace zorarchiver {
namespace {

// Lines held before a batch is handed over: the calling thread sees progress often enough,
// and a share of small files takes the lock once per this many.
const std::size_t kBatch = 64;

}  // namespace

void DirectSink::error(const std::string& reason) { channels().error(archive_, reason); }

void DirectSink::output(const std::string& line) { reportOutput(line); }

void DirectSink::event(const ZorArchEvent& event) { reportEvent(event); }

void HeldSink::hold(HeldMessage message)
{
    const bool error = message.kind == HeldMessage::Kind::Error;
    batch_.push_back(std::move(message));
    // An error is handed over at once: it may be the last line before a long wait.
    if (batch_.size() >= kBatch || error)
        flush();
}

void HeldSink::flush(bool last)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (handed_.empty())
            handed_.swap(batch_);
        else
            handed_.insert(handed_.end(), batch_.begin(), batch_.end());
        done_ = done_ || last;
    }
    batch_.clear();
    ready_.notify_one();
}

bool HeldSink::take(std::vector<HeldMessage>& into)
{
    into.clear();
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !handed_.empty() || done_; });
    into.swap(handed_);
    return !into.empty() || !done_;
}

void deliver(const std::string& archive, const std::vector<HeldMessage>& messages)
{
    for (const HeldMessage& message : messages) {
        switch (message.kind) {
        case HeldMessage::Kind::Error: channels().error(archive, message.text); break;
        case HeldMessage::Kind::Output: reportOutput(message.text); break;
        case HeldMessage::Kind::Event: reportEvent(message.event); break;
        }
    }
}

}  // namespace zorarchiver
