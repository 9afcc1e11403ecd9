// Ends the process when a test body has not finished in time: a deadlock fails, not hangs.
#ifndef ZORRT_TEST_SUPPORT_WATCHDOG_H
#define ZORRT_TEST_SUPPORT_WATCHDOG_H

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace testing_support {

// A second thread sleeps until the destructor reports completion or the limit passes; leaving the
// scope in time is what disarms it.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : watcher([this, limit] {
              std::unique_lock<std::mutex> lock(mutex);
              // False only if the limit passed with finished still unset; spurious wakeups just
              // resume the wait.
              if (!condition.wait_for(lock, limit, [this] { return finished; })) {
                  std::fputs("Watchdog: the test did not finish in time (deadlock?)\n", stderr);
                  std::abort();
              }
          })
    {
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // Set under the mutex, so the notification cannot fall between the watcher's check and
            // its sleep.
            finished = true;
        }
        condition.notify_one();
        watcher.join();
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false;
    // Declared last: the thread starts during construction and uses the members above, which must
    // exist by then.
    std::thread watcher;
};

}  // namespace testing_support

#endif  // ZORRT_TEST_SUPPORT_WATCHDOG_H
