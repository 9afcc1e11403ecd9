#include "message_sink.h"

#include "channels.h"
#include "events.h"

#include <printable_name.h>

namespace zorarchiver {
namespace {

// Lines held before a batch is handed over: the calling thread sees progress often enough,
// and a share of small files takes the lock once per this many.
const std::size_t kBatch = 64;

}  // namespace

// tested is looked at before the type, so a tested link shows its name without its target.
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
    HeldBatch::Message message;
    message.index = HeldBatch::kError;
    message.bytes = batch_.errors.size();
    batch_.errors.push_back(reason);
    batch_.messages.push_back(message);
    flush();  // at once: it may be the last line before a long wait
}

void HeldSink::entryDone(std::size_t index, EntryType, const Verdict&, std::uint64_t bytes,
                         bool tested)
{
    HeldBatch::Message message;
    message.index = index | (tested ? HeldBatch::kTested : 0);
    message.bytes = bytes;
    batch_.messages.push_back(message);
    if (batch_.messages.size() >= kBatch)
        flush();
}

void HeldSink::flush(bool last)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!batch_.messages.empty())
            handed_.push_back(std::move(batch_));
        done_ = done_ || last;
    }
    batch_ = HeldBatch();
    batch_.messages.reserve(kBatch);
    ready_.notify_one();
}

bool HeldSink::take(std::vector<HeldBatch>& into)
{
    into.clear();
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !handed_.empty() || done_; });
    into.swap(handed_);
    return !into.empty() || !done_;
}

void deliver(const std::string& archivePath, const ArchiveEntries& archive,
             const Verdicts& verdicts, const std::vector<HeldBatch>& batches)
{
    for (const HeldBatch& batch : batches)
        for (const HeldBatch::Message& message : batch.messages) {
            if (message.index == HeldBatch::kError) {
                channels().error(archivePath, batch.errors[message.bytes]);
                continue;
            }
            const std::size_t index = static_cast<std::size_t>(message.index & ~HeldBatch::kTested);
            const Entry entry = archive.entryWithoutTarget(index);
            reportEntry(index, message.bytes,
                        entryLine(entry.type, verdicts.at(index, entry.name),
                                  (message.index & HeldBatch::kTested) != 0));
        }
}

}  // namespace zorarchiver
