// Where the messages of writing entries go: straight to the handlers on the calling thread, or
// held for the calling thread to deliver in archive order while other threads write.
#ifndef ZORARCHIVER_MESSAGE_SINK_H
#define ZORARCHIVER_MESSAGE_SINK_H

#include "entry.h"
#include "entry_rules.h"

#include <zorarchiver.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zorarchiver {

// The line of the output handler about a written entry ("  inflating: a.txt"), or about one
// that a test read and checked ("    testing: a.txt  OK").
std::string entryLine(EntryType type, const Verdict& verdict, bool tested);

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // An error about the archive: "zorarchiver: ARCHIVE: reason".
    virtual void error(const std::string& reason) = 0;
    // Entry index (of type, as verdict judged it) was written with bytes: its event, then its
    // line.
    virtual void entryDone(std::size_t index, EntryType type, const Verdict& verdict,
                           std::uint64_t bytes, bool tested) = 0;
};

class DirectSink final : public MessageSink {
public:
    explicit DirectSink(const std::string& archive) : archive_(archive) {}
    void error(const std::string& reason) override;
    void entryDone(std::size_t index, EntryType type, const Verdict& verdict, std::uint64_t bytes,
                   bool tested) override;

private:
    const std::string& archive_;
};

// Held messages, a batch at a time: a written entry by its index and bytes alone (its type and
// line are read again from the archive when it is delivered), an error by its text, so that a
// share that waits for the ones before it holds 16 bytes an entry.
struct HeldBatch {
    struct Message {
        std::uint64_t index = 0;  // the entry's, with kTested; kError for an error
        std::uint64_t bytes = 0;  // the written entry's; an error's place in errors
    };
    static constexpr std::uint64_t kError = ~std::uint64_t{0};
    static constexpr std::uint64_t kTested = std::uint64_t{1} << 62;
    std::vector<Message> messages;
    std::vector<std::string> errors;
};

// The messages of one share of the entries, written by one thread and taken by another.
// The writer hands them over in batches, so the lock is taken once per batch, not per line.
class HeldSink final : public MessageSink {
public:
    void error(const std::string& reason) override;
    void entryDone(std::size_t index, EntryType type, const Verdict& verdict, std::uint64_t bytes,
                   bool tested) override;

    // Hands over what is held; with last, nothing more comes.
    void flush(bool last = false);
    // Waits for messages or the end; false once everything was taken.
    bool take(std::vector<HeldBatch>& into);

private:
    HeldBatch batch_;  // the writer's own, unlocked
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<HeldBatch> handed_;
    bool done_ = false;
};

// Delivers held messages about archive (at archivePath) to the handlers, in their order;
// verdicts are the plan's, for the lines of written entries.
void deliver(const std::string& archivePath, const ArchiveEntries& archive,
             const Verdicts& verdicts, const std::vector<HeldBatch>& batches);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_MESSAGE_SINK_H
