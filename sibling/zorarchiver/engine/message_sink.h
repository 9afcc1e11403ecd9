// Where the messages of writing entries go: straight to the handlers on the calling thread, or
// held for the calling thread to deliver in archive order while other threads write.
#ifndef ZORARCHIVER_MESSAGE_SINK_H
#define ZORARCHIVER_MESSAGE_SINK_H

#include <zorarchiver.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace zorarchiver {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // An error about the archive: "zorarchiver: ARCHIVE: reason".
    virtual void error(const std::string& reason) = 0;
    // One finished line, with its line feed.
    virtual void output(const std::string& line) = 0;
    virtual void event(const ZorArchEvent& event) = 0;
};

class DirectSink final : public MessageSink {
public:
    explicit DirectSink(const std::string& archive) : archive_(archive) {}
    void error(const std::string& reason) override;
    void output(const std::string& line) override;
    void event(const ZorArchEvent& event) override;

private:
    const std::string& archive_;
};

struct HeldMessage {
    enum class Kind { Error, Output, Event };
    Kind kind = Kind::Output;
    std::string text;
    ZorArchEvent event;
};

// The messages of one share of the entries, written by one thread and taken by another.
// The writer hands them over in batches, so the lock is taken once per batch, not per line.
class HeldSink final : public MessageSink {
public:
    void error(const std::string& line) override
    {
        hold(HeldMessage{HeldMessage::Kind::Error, line, {}});
    }
    void output(const std::string& line) override
    {
        hold(HeldMessage{HeldMessage::Kind::Output, line, {}});
    }
    void event(const ZorArchEvent& event) override
    {
        hold(HeldMessage{HeldMessage::Kind::Event, std::string(), event});
    }

    // Hands over what is held; with last, nothing more comes.
    void flush(bool last = false);
    // Waits for messages or the end; false once everything was taken.
    bool take(std::vector<HeldMessage>& into);

private:
    void hold(HeldMessage message);

    std::vector<HeldMessage> batch_;  // the writer's own, unlocked
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<HeldMessage> handed_;
    bool done_ = false;
};

// Delivers held messages about archive to the handlers, in their order.
void deliver(const std::string& archive, const std::vector<HeldMessage>& messages);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_MESSAGE_SINK_H
