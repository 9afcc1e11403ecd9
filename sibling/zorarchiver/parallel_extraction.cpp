#include "parallel_extraction.h"

#include "entry_rules.h"
#include "platform.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

namespace zorarchiver {
namespace {

// Smaller archives go straight to the ordered pass: listing them first would cost more than
// threads could save.
const std::uint64_t kSmallArchive = 4 << 20;
// The work one more thread is worth: this many bytes, or this many entries.
const std::uint64_t kBytesPerThread = 16 << 20;
const std::uint64_t kEntriesPerThread = 1000;
// Beyond a few threads, small files contend for the file system's metadata locks.
const unsigned kMostThreadsForEntries = 4;
const unsigned kMostThreads = 16;
// What a file costs besides its bytes, when the entries are shared out.
const std::uint64_t kEntryCost = 32 << 10;

bool isFolder(const Entry& entry) { return entry.type == EntryType::Folder; }

struct Listing {
    std::vector<Entry> entries;
    bool complete = true;  // every header was read as an entry
};

Listing listEntries(EntrySource& source)
{
    Listing listing;
    for (;;) {
        Entry entry;
        const EntrySource::Next next = source.next(entry);
        if (next == EntrySource::Next::End)
            return listing;
        if (next != EntrySource::Next::Entry) {
            listing.complete = false;
            return listing;
        }
        listing.entries.push_back(std::move(entry));
    }
}

struct Work {
    std::uint64_t dataEntries = 0;
    std::uint64_t bytes = 0;
};

Work workOf(const std::vector<Entry>& entries)
{
    Work work;
    for (const Entry& entry : entries) {
        if (isFolder(entry))
            continue;
        ++work.dataEntries;
        work.bytes += entry.size;
    }
    return work;
}

struct Share {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Consecutive entries, so that each thread keeps to a few folders; about equal in cost.
std::vector<Share> shareOut(const std::vector<Entry>& entries, unsigned threads)
{
    std::uint64_t total = 0;
    for (const Entry& entry : entries)
        total += isFolder(entry) ? 0 : entry.size + kEntryCost;
    std::vector<Share> shares;
    Share share;
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        done += isFolder(entries[i]) ? 0 : entries[i].size + kEntryCost;
        const std::uint64_t mark = total / threads * (shares.size() + 1);
        if (done >= mark && shares.size() + 1 < threads) {
            share.end = i + 1;
            shares.push_back(share);
            share.begin = i + 1;
        }
    }
    share.end = entries.size();
    shares.push_back(share);
    return shares;
}

// The messages of every entry, handed over in archive order whichever thread wrote it.
class Slots {
public:
    explicit Slots(std::size_t count) : slots_(count) {}

    void fill(std::size_t index, HeldMessages held)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slots_[index].held = std::move(held);
            slots_[index].done = true;
        }
        ready_.notify_all();
    }

    // Entries of [begin, end) not written by now never will be.
    void close(std::size_t begin, std::size_t end)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (std::size_t i = begin; i < end; ++i)
                slots_[i].done = true;
        }
        ready_.notify_all();
    }

    HeldMessages take(std::size_t index)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return slots_[index].done; });
        return std::move(slots_[index].held);
    }

private:
    struct Slot {
        HeldMessages held;
        bool done = false;
    };
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable ready_;
};

struct Worker {
    std::unique_ptr<Extraction> extraction;
    std::unique_ptr<EntrySource> source;
};

const char* const kChanged = "the archive reads differently on another pass";

// Folders first, in archive order, on the calling thread: every file then finds its folders,
// whichever thread writes it, even where a folder replaces a file. False when the archive
// cannot be read further.
bool makeFolders(Extraction& extraction, EntrySource& source, const std::vector<Entry>& entries,
                 Slots& slots)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry entry;
        HeldMessages held;
        if (source.next(entry) != EntrySource::Next::Entry) {
            extraction.failHeld(kChanged, held);
            slots.fill(i, std::move(held));
            return false;
        }
        if (!isFolder(entries[i]))
            continue;
        const bool readable = extraction.extractHeld(source, entry, held);
        slots.fill(i, std::move(held));
        if (!readable)
            return false;
    }
    return true;
}

void runShare(Worker& worker, const std::vector<Entry>& entries, Share share, bool foldersMade,
              Slots& slots, std::atomic<bool>& stop)
{
    std::size_t index = 0;
    try {
        Utf8NamesScope utf8Names;  // per thread, as the calling thread has it
        for (; index < share.end && !stop; ++index) {
            Entry entry;
            if (worker.source->next(entry) != EntrySource::Next::Entry) {
                HeldMessages held;
                worker.extraction->failHeld(kChanged, held);
                slots.fill(std::max(index, share.begin), std::move(held));
                stop = true;
                break;
            }
            if (index < share.begin || (foldersMade && isFolder(entries[index])))
                continue;
            HeldMessages held;
            if (!worker.extraction->extractHeld(*worker.source, entry, held))
                stop = true;
            slots.fill(index, std::move(held));
        }
    } catch (const std::exception& e) {
        stop = true;
        try {
            HeldMessages held;
            worker.extraction->failHeld(std::string("extraction stopped: ") + e.what(), held);
            slots.fill(std::min(std::max(index, share.begin), share.end - 1), std::move(held));
        } catch (...) {
        }
    }
    slots.close(share.begin, share.end);
}

int extractOnThreads(Extraction& extraction, const std::vector<Entry>& entries, EntrySource& source,
                     const SourceOpener& open, unsigned threads)
{
    if (!extraction.prepare())
        return 1;
    std::vector<Worker> workers;
    for (unsigned i = 0; i < threads; ++i) {
        std::string ignored;
        Worker worker{extraction.worker(), open(ignored)};
        if (!worker.extraction || !worker.source)
            break;  // out of descriptors: fewer threads
        workers.push_back(std::move(worker));
    }
    if (workers.size() < 2)
        return extraction.run(source);
    Slots slots(entries.size());
    // A folder that replaces something in its way must be there before any file goes into it;
    // otherwise folders come in their shares like files, and any thread makes a missing one.
    const bool foldersFirst =
        std::any_of(entries.begin(), entries.end(), [&extraction](const Entry& entry) {
            return isFolder(entry) && extraction.wouldReplace(entry.name);
        });
    const bool intact = !foldersFirst || makeFolders(extraction, source, entries, slots);
    const std::vector<Share> shares = shareOut(entries, static_cast<unsigned>(workers.size()));
    std::atomic<bool> stop(!intact);
    std::vector<std::thread> running;
    // Reserved before any thread starts, so that keeping one can never fail with threads running.
    running.reserve(shares.size());
    for (std::size_t i = 0; i < shares.size(); ++i) {
        if (shares[i].begin == shares[i].end)
            continue;
        const auto work = [&, i] {
            runShare(workers[i], entries, shares[i], foldersFirst, slots, stop);
        };
        try {
            running.emplace_back(work);
        } catch (const std::exception&) {
            work();  // no thread to be had (no resources, no memory): this share here
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        Extraction::deliver(slots.take(i));
    for (std::thread& thread : running)
        thread.join();
    for (Worker& worker : workers)
        extraction.absorb(*worker.extraction);
    return extraction.finish();
}

}  // namespace

bool independentEntries(const std::vector<Entry>& entries, bool windowsRules)
{
    std::set<std::string> files;
    std::set<std::string> folders;
    CaseClashes clashes(windowsRules);
    for (const Entry& entry : entries) {
        if (entry.type == EntryType::SymbolicLink)
            return false;
        const NameCheck check = checkEntryName(entry.name, windowsRules);
        if (!check.reason.empty())
            continue;  // refused whatever the order
        // Which of two names that differ only in case is refused depends on their order.
        if (!clashes.refusalOf(check.name, isFolder(entry)).empty())
            return false;
        for (std::string& folder : enclosingFolders(check.name))
            folders.insert(std::move(folder));
        if (isFolder(entry))
            folders.insert(check.name);
        else if (!files.insert(check.name).second)
            return false;
    }
    for (const std::string& file : files)
        if (folders.count(file) != 0)
            return false;
    return true;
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

int extractEntries(Extraction& extraction, std::uint64_t archiveSize, const SourceOpener& open)
{
    const unsigned requested = requestedThreads();
    std::string reason;
    std::unique_ptr<EntrySource> source = open(reason);
    if (!source) {
        extraction.fail(reason);
        return 1;
    }
    if (requested == 1 || (requested == 0 && archiveSize < kSmallArchive))
        return extraction.run(*source);
    const Listing listing = listEntries(*source);
    unsigned threads = 1;
    if (listing.complete && independentEntries(listing.entries)) {
        const Work work = workOf(listing.entries);
        threads =
            requested != 0 ? requested : threadsFor(work.dataEntries, work.bytes, availableCores());
        threads = static_cast<unsigned>(std::min<std::uint64_t>(threads, work.dataEntries));
    }
    source = open(reason);
    if (!source) {
        extraction.fail(reason);
        return 1;
    }
    if (threads <= 1)
        return extraction.run(*source);
    return extractOnThreads(extraction, listing.entries, *source, open, threads);
}

}  // namespace zorarchiver
