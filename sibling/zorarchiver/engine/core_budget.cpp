/*
 * Counts the cores held by every lease of the process in one atomic, without a lock. hold adds to
 * the count unasked, take claims only what the budget has left, and a lease gives its cores back
 * when it is destroyed or assigned over.
 */
#include "core_budget.h"

#include "cores.h"
#include "plan.h"

#include <algorithm>
#include <atomic>

namespace zorarchiver {
namespace {

std::atomic<unsigned> held(0);

}  // namespace

unsigned coreBudget()
{
    const unsigned requested = requestedThreads();
    return requested != 0 ? requested : std::max(availableCores(), 1u);
}

CoreLease CoreLease::hold(unsigned count)
{
    held += count;
    return CoreLease(count);
}

CoreLease CoreLease::take(unsigned wanted)
{
    const unsigned budget = coreBudget();
    unsigned now = held.load();
    for (;;) {
        // The calling thread runs whether or not it holds a lease.
        const unsigned free = now + 1 < budget ? budget - now - 1 : 0;
        // With a budget of 8 and 3 held, 4 are free: wanting 6 grants 4.
        const unsigned granted = std::min(wanted, free);
        if (granted == 0)
            return CoreLease();
        // A failed exchange reloads now, so the next round reckons with the current count.
        if (held.compare_exchange_weak(now, now + granted))
            return CoreLease(granted);
    }
}

CoreLease::~CoreLease() { held -= count_; }

CoreLease& CoreLease::operator=(CoreLease&& other) noexcept
{
    if (this != &other) {
        held -= count_;
        count_ = other.count_;
        other.count_ = 0;
    }
    return *this;
}

}  // namespace zorarchiver
