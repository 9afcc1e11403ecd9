#include "message_sink.h"

#include "channels.h"
#include "events.h"

#include <printable_name.h>

#include <iterator>

namespace zorarchiver {
namespace {

// Lines held before a batch is handed over: the calling thread sees progress often enough,
// and a share of small files takes the lock once per this many.
const std::size_t kBatch = 64;

}  // namespace

std::string entryLine(EntryType type, const Verdict& verdict, bool tested)
{
    const std::string shown = zorcommon::printableName(verdict.name);
    if (tested)
        return "    testing: " + shown + (type == EntryType::Folder ? "/" : "") + "  OK\n";
    switch (type) {
    case EntryType::Folder: return "   creating: " + shown + "/\n";
    case EntryType::SymbolicLink:
        return "    linking: " + shown + " -> " + zorcommon::printableName(verdict.target) + "\n";
    default: return "  inflating: " + shown + "\n";
    }
}

namespace {

void reportEntry(std::uint64_t index, std::uint64_t bytes, const std::string& line)
{
    ZorArchEvent done;
    done.kind = ZorArchEvent::Kind::EntryDone;
    done.index = index;
    done.bytes = bytes;
    reportEvent(done);
    reportOutput(line);
}

}  // namespace

void DirectSink::error(const std::string& reason) { channels().error(archive_, reason); }

void DirectSink::entryDone(std::size_t index, EntryType type, const Verdict& verdict,
                           std::uint64_t bytes, bool tested)
{
    reportEntry(index, bytes, entryLine(type, verdict, tested));
}

void HeldSink::error(const std::string& reason)
{
    HeldMessage message;
    message.error.reset(new std::string(reason));
    hold(std::move(message));
    flush();  // at once: it may be the last line before a long wait
}

void HeldSink::entryDone(std::size_t index, EntryType type, const Verdict&, std::uint64_t bytes,
                         bool tested)
{
    HeldMessage message;
    message.index = index;
    message.bytes = bytes;
    message.type = type;
    message.tested = tested;
    hold(std::move(message));
}

void HeldSink::hold(HeldMessage message)
{
    batch_.push_back(std::move(message));
    if (batch_.size() >= kBatch)
        flush();
}

void HeldSink::flush(bool last)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (handed_.empty())
            handed_.swap(batch_);
        else
            handed_.insert(handed_.end(), std::make_move_iterator(batch_.begin()),
                           std::make_move_iterator(batch_.end()));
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

void deliver(const std::string& archivePath, const ArchiveEntries& archive,
             const Verdicts& verdicts, const std::vector<HeldMessage>& messages)
{
    for (const HeldMessage& message : messages) {
        if (message.error)
            channels().error(archivePath, *message.error);
        else
            reportEntry(message.index, message.bytes,
                        entryLine(message.type,
                                  verdicts.at(static_cast<std::size_t>(message.index), archive),
                                  message.tested));
    }
}

}  // namespace zorarchiver
