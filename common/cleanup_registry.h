// The things a process must remove if it ends early (on a signal, an interrupt): each is made and
// registered, or disposed of and forgotten, under one lock, so that removing everything finds
// every thing, and never one half-way into place. The tool's temporary files and zorarchiver's
// hidden names both keep such a list.
#ifndef ZOR_COMMON_CLEANUP_REGISTRY_H
#define ZOR_COMMON_CLEANUP_REGISTRY_H

#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace zorcommon {

template <typename Entry, typename Mutex = std::mutex>
class CleanupRegistry final {
public:
    // For steps that must not overlap a removal of everything (with a recursive Mutex, the calls
    // below may be made while it is held).
    std::unique_lock<Mutex> lock() { return std::unique_lock<Mutex>(mutex_); }

    void add(Entry entry)
    {
        const std::lock_guard<Mutex> hold(mutex_);
        entries_.insert(std::move(entry));
    }

    // Runs make, which makes a thing and returns its entry (nothing when it made none), and
    // registers the entry, all under the lock.
    template <typename Make>
    std::optional<Entry> addMade(Make make)
    {
        const std::lock_guard<Mutex> hold(mutex_);
        std::optional<Entry> made = make();
        if (made)
            entries_.insert(*made);
        return made;
    }

    // Runs dispose (a rename into place, a removal) when entry is still registered, and forgets
    // entry when dispose succeeds. False when entry was not registered: removeAll took it, and
    // the name may belong to someone else by now.
    template <typename Dispose>
    bool remove(const Entry& entry, Dispose dispose)
    {
        const std::lock_guard<Mutex> hold(mutex_);
        const auto found = entries_.find(entry);
        if (found == entries_.end() || !dispose())
            return false;
        entries_.erase(found);
        return true;
    }

    // Calls removeOne for every entry and forgets them all, under the lock that the caller holds
    // (from lock()), so that it can go on holding it.
    template <typename RemoveOne>
    void removeAll(const std::unique_lock<Mutex>&, RemoveOne removeOne)
    {
        for (const Entry& entry : entries_)
            removeOne(entry);
        entries_.clear();
    }

private:
    Mutex mutex_;
    std::set<Entry> entries_;
};

}  // namespace zorcommon

#endif  // ZOR_COMMON_CLEANUP_REGISTRY_H
