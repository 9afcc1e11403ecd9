// The cores that one process's extraction threads share: the plan's writer threads hold theirs
// for the run, and a parallel decoder takes what is left for one entry and gives it back, so
// that many writers do not each start a full set of decoder threads as well.
#ifndef ZORARCHIVER_CORE_BUDGET_H
#define ZORARCHIVER_CORE_BUDGET_H

namespace zorarchiver {

// The cores of the budget: ZORARCHIVER_THREADS when set, else those the process may run on.
unsigned coreBudget();

class CoreLease {
public:
    CoreLease() = default;
    // count cores, whether or not the budget has them: threads that run beside the one that
    // holds the lease.
    static CoreLease hold(unsigned count);
    // Up to wanted cores beside the calling thread's own, which is always counted: perhaps none.
    static CoreLease take(unsigned wanted);
    ~CoreLease();
    CoreLease(CoreLease&& other) noexcept : count_(other.count_) { other.count_ = 0; }
    CoreLease& operator=(CoreLease&& other) noexcept;
    CoreLease(const CoreLease&) = delete;
    CoreLease& operator=(const CoreLease&) = delete;

    unsigned count() const { return count_; }

private:
    explicit CoreLease(unsigned count) : count_(count) {}
    unsigned count_ = 0;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_CORE_BUDGET_H
