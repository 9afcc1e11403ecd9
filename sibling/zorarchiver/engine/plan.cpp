#include "plan.h"

#include "core_budget.h"
#include "cores.h"

#include "message_sink.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

namespace zorarchiver {
namespace {

// The work one more thread is worth: this many of the archive's bytes, or this many entries.
// Below these a thread costs more to start and feed than it saves.
const std::uint64_t kBytesPerThread = 16 << 20;
const std::uint64_t kEntriesPerThread = 1000;
// Beyond this, small files contend for the file system's metadata locks (docs/speed.md has
// the measurements).
const unsigned kMostThreadsForEntries = 8;
const unsigned kMostThreads = 16;
// What a file costs besides its bytes, when the entries are shared out.
const std::uint64_t kEntryCost = 32 << 10;

bool isFolder(const Entry& entry) { return entry.type == EntryType::Folder; }

Verdict skipped()
{
    Verdict verdict;
    verdict.kind = Verdict::Kind::Skip;
    return verdict;
}

// Whether judged entries, noted in archive order, can be written in any order with the same
// result: the one rule of the plan, and of independentEntries. Every name, and every folder it
// passes through, is the hash of its path in one table, so a name of many components costs a
// slot per component and a million names a few bytes each. Two paths of one hash can only make
// the entries look bound to their order: they are then written in it, which is always right.
class OrderFreedom {
public:
    void note(const Entry& entry, const Verdict& verdict)
    {
        // Which of two names that differ only in case is refused depends on their order.
        if (verdict.rule == Verdict::Rule::CaseClash || entry.type == EntryType::SymbolicLink)
            independent_ = false;
        if (!independent_ || verdict.kind != Verdict::Kind::Accept)
            return;  // refused whatever the order
        std::uint64_t hash = kOffsetBasis;
        for (const char c : verdict.name) {
            if (c == '/')
                mark(hash, kFolder);  // the folder the name passes through
            hash = (hash ^ static_cast<unsigned char>(c)) * kPrime;
        }
        mark(hash, isFolder(entry) ? kFolder : kFile);
    }

    bool independent() const { return independent_; }

private:
    static constexpr std::uint64_t kFile = 1;
    static constexpr std::uint64_t kFolder = 2;
    static constexpr std::uint64_t kMarks = 3;
    // FNV-1a, whose state after a prefix of a name is the hash of that prefix.
    static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t kPrime = 0x100000001b3ull;

    // The slot of a path, with its marks in the two low bits; 0 is a free slot.
    static std::uint64_t keyOf(std::uint64_t hash)
    {
        hash ^= hash >> 33;
        hash *= 0xff51afd7ed558ccdull;
        hash ^= hash >> 33;
        const std::uint64_t key = hash & ~kMarks;
        return key != 0 ? key : kMarks + 1;
    }

    // A file given twice, or a file where another entry needs a folder: their order decides.
    void mark(std::uint64_t hash, std::uint64_t as)
    {
        if ((used_ + 1) * 4 > slots_.size() * 3)
            grow();
        std::uint64_t& slot = slots_[slotOf(keyOf(hash))];
        if (slot == 0) {
            slot = keyOf(hash);
            ++used_;
        }
        const std::uint64_t before = slot & kMarks;
        if ((as == kFile && before != 0) || (as == kFolder && (before & kFile) != 0))
            independent_ = false;
        slot |= as;
    }

    std::size_t slotOf(std::uint64_t key) const
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = static_cast<std::size_t>(key >> 2) & mask;
        while (slots_[at] != 0 && (slots_[at] & ~kMarks) != key)
            at = (at + 1) & mask;
        return at;
    }

    void grow()
    {
        std::vector<std::uint64_t> old(std::max<std::size_t>(slots_.size() * 2, 64), 0);
        old.swap(slots_);
        for (const std::uint64_t slot : old)
            if (slot != 0)
                slots_[slotOf(slot & ~kMarks)] = slot;
    }

    bool independent_ = true;
    std::vector<std::uint64_t> slots_;
    std::size_t used_ = 0;
};

struct Share {
    std::size_t begin = 0;
    std::size_t end = 0;
};

std::uint64_t costOf(const ArchiveEntries& archive, const Plan& plan, std::size_t index)
{
    if (plan.verdicts.kind(index) != Verdict::Kind::Accept)
        return 0;
    return archive.storedBytes(index) + kEntryCost;
}

// Consecutive entries, so that each thread keeps to a few folders; about equal in cost.
std::vector<Share> shareOut(const ArchiveEntries& archive, const Plan& plan, unsigned threads)
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < plan.verdicts.size(); ++i)
        total += costOf(archive, plan, i);
    std::vector<Share> shares;
    Share share;
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < plan.verdicts.size(); ++i) {
        done += costOf(archive, plan, i);
        const std::uint64_t mark = total / threads * (shares.size() + 1);
        if (done >= mark && shares.size() + 1 < threads) {
            share.end = i + 1;
            shares.push_back(share);
            share.begin = i + 1;
        }
    }
    share.end = plan.verdicts.size();
    shares.push_back(share);
    return shares;
}

// Whether a folder entry would replace something in the destination: written in archive order,
// the files before it then meet what it replaces, so only one ordered pass gives that result.
bool replacesSomething(const ArchiveEntries& archive, const Plan& plan, DestinationRoot& root)
{
    for (const std::size_t index : plan.folders)
        if (root.holdsOtherThanFolder(plan.verdicts.at(index, archive).name))
            return true;
    return false;
}

// A test (root null) writes nothing, so any order of the entries reads alike.
unsigned threadsOf(const ArchiveEntries& archive, const Plan& plan, DestinationRoot* root)
{
    const unsigned requested = requestedThreads();
    if (requested == 1 || (root != nullptr && !plan.independent) || plan.dataEntries < 2)
        return 1;
    const unsigned threads = requested != 0
                                 ? requested
                                 : threadsFor(plan.dataEntries, plan.storedBytes, availableCores());
    if (threads <= 1 || (root != nullptr && replacesSomething(archive, plan, *root)))
        return 1;
    return static_cast<unsigned>(std::min<std::uint64_t>(threads, plan.dataEntries));
}

void writeInOrder(const ArchiveEntries& archive, const Plan& plan, EntryWriter& writer,
                  const std::string& archivePath)
{
    DirectSink sink(archivePath);
    for (std::size_t i = 0; i < plan.verdicts.size(); ++i)
        writer.write(i, plan.verdicts.at(i, archive), sink);
}

struct Worker {
    std::unique_ptr<DestinationRoot> root;
    std::unique_ptr<EntryWriter> own;
    EntryWriter* writer = nullptr;
    HeldSink sink;
    std::uint64_t stopped = 0;  // 1 when an exception ended the share
};

void runShare(const ArchiveEntries& archive, const Plan& plan, Share share, Worker& worker,
              std::atomic<bool>& stop)
{
    try {
        for (std::size_t i = share.begin; i < share.end && !stop; ++i)
            worker.writer->write(i, plan.verdicts.at(i, archive), worker.sink);
    } catch (const std::exception& e) {
        stop = true;
        worker.stopped = 1;
        try {
            worker.sink.error(std::string("extraction stopped: ") + e.what());
        } catch (...) {
        }
    }
    worker.sink.flush(true);
}

// Every share on a thread of its own; the calling thread hands their messages to the handlers,
// share after share, as they come.
void writeOnThreads(const ArchiveEntries& archive, const Plan& plan,
                    const std::vector<Share>& shares, std::vector<std::unique_ptr<Worker>>& workers,
                    const std::string& archivePath)
{
    std::atomic<bool> stop(false);
    std::vector<std::thread> running;
    running.reserve(shares.size());
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const auto work = [&, i] { runShare(archive, plan, shares[i], *workers[i], stop); };
        try {
            running.emplace_back(work);
        } catch (const std::exception&) {
            work();  // no thread to be had (no resources, no memory): this share here
        }
    }
    std::vector<HeldBatch> batch;
    for (std::size_t i = 0; i < shares.size(); ++i)
        while (workers[i]->sink.take(batch))
            deliver(archivePath, archive, plan.verdicts, batch);
    for (std::thread& thread : running)
        thread.join();
}

}  // namespace

bool independentEntries(const std::vector<Entry>& entries, bool windowsRules)
{
    EntryJudge judge(nullptr, windowsRules);
    OrderFreedom order;
    for (const Entry& entry : entries)
        order.note(entry, judge.judge(entry));
    return order.independent();
}

unsigned threadsFor(std::uint64_t dataEntries, std::uint64_t bytes, unsigned cores)
{
    const std::uint64_t byBytes = bytes / kBytesPerThread;
    const std::uint64_t byEntries =
        std::min<std::uint64_t>(dataEntries / kEntriesPerThread, kMostThreadsForEntries);
    std::uint64_t threads = std::max<std::uint64_t>(std::max(byBytes, byEntries), 1);
    threads = std::min<std::uint64_t>(threads, std::max(cores, 1u));
    threads = std::min<std::uint64_t>(threads, std::max<std::uint64_t>(dataEntries, 1));
    return static_cast<unsigned>(std::min<std::uint64_t>(threads, kMostThreads));
}

unsigned requestedThreads()
{
    const char* text = std::getenv("ZORARCHIVER_THREADS");
    if (text == nullptr || *text < '0' || *text > '9')
        return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*end != '\0' || value == 0)
        return 0;
    return static_cast<unsigned>(std::min<unsigned long>(value, 64));
}

Plan planOf(const ArchiveEntries& archive, Selection& selection, const Password* password,
            const PlanVisitor& visit)
{
    Plan plan;
    std::unique_ptr<EntryData> data = archive.data();
    EntryJudge judge(password);
    OrderFreedom order;
    for (std::size_t i = 0; i < archive.count(); ++i) {
        Entry entry = archive.entry(i, *data);
        if (!selection.chooses(entry.name)) {
            plan.verdicts.add(skipped(), entry.name);
            continue;
        }
        std::optional<std::string> name = selection.nameOf(entry.name);
        Verdict verdict = skipped();
        if (name) {
            std::swap(entry.name, *name);
            verdict = judge.judge(entry);
            std::swap(entry.name, *name);
        }
        if (visit)
            visit(i, entry, verdict);
        if (name)
            order.note(entry, verdict);
        const Verdict::Kind kind = verdict.kind;
        plan.verdicts.add(std::move(verdict), entry.name);
        if (!name || kind != Verdict::Kind::Accept)
            continue;
        ++plan.acceptedEntries;
        plan.declaredBytes += entry.size;
        if (isFolder(entry)) {
            plan.folders.push_back(i);
            continue;
        }
        ++plan.dataEntries;
        plan.storedBytes += archive.storedBytes(i);
    }
    plan.independent = order.independent();
    return plan;
}

void writeEntries(const ArchiveEntries& archive, const Plan& plan, EntryWriter& first,
                  const std::string& archivePath, WriteTotals& totals,
                  std::vector<FolderToFinish>& folders)
{
    const unsigned threads = threadsOf(archive, plan, first.writes() ? &first.root() : nullptr);
    std::vector<std::unique_ptr<Worker>> workers;
    workers.emplace_back(new Worker);
    workers[0]->writer = &first;
    while (workers.size() < threads) {
        std::unique_ptr<Worker> worker(new Worker);
        if (first.writes()) {
            worker->root = first.root().another();
            if (!worker->root)
                break;  // out of descriptors: fewer threads
        }
        worker->own.reset(new EntryWriter(archive, worker->root.get(), first.keepsOldFiles()));
        worker->writer = worker->own.get();
        workers.push_back(std::move(worker));
    }
    // What the writers leave of the cores is what their parallel decoders may take; the first
    // writer's core is the calling thread's, which every taker counts.
    const CoreLease writing = CoreLease::hold(static_cast<unsigned>(workers.size()) - 1);
    if (workers.size() == 1)
        writeInOrder(archive, plan, first, archivePath);
    else
        writeOnThreads(archive, plan,
                       shareOut(archive, plan, static_cast<unsigned>(workers.size())), workers,
                       archivePath);
    for (const std::unique_ptr<Worker>& worker : workers) {
        totals += worker->writer->totals();
        totals.errors += worker->stopped;
        std::vector<FolderToFinish>& made = worker->writer->folders();
        folders.insert(folders.end(), made.begin(), made.end());
    }
}

}  // namespace zorarchiver
