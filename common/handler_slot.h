// One handler slot of a library's diagnostics: installed and used from any thread. Header-only
// and compiled into each library, so the libraries share the design but nothing at run time.
#ifndef ZOR_COMMON_HANDLER_SLOT_H
#define ZOR_COMMON_HANDLER_SLOT_H

#include <boost/function.hpp>

#include <memory>
#include <mutex>
#include <utility>

namespace zorcommon {

// Handler is a copyable function object (boost::function1 of the texts, or of events).
template <class HandlerType>
class BasicHandlerSlot final {
public:
    typedef HandlerType Handler;

    // Never throws. A handler that cannot be copied (no memory, or its copy throws) leaves the
    // slot empty: texts are then dropped rather than sent to the handler the caller replaced.
    void install(const Handler& handler) noexcept
    {
        std::shared_ptr<const Handler> copy;
        try {
            if (!handler.empty())
                copy = std::make_shared<const Handler>(handler);
        } catch (...) {
        }
        std::lock_guard<std::mutex> lock(mutex_);
        handler_.swap(copy);  // the old handler is released after the lock, from copy
    }

    // Never throws. The handler runs outside the lock, on a copy that lives until it returns, so
    // it may install another handler, or be replaced by another thread meanwhile. An empty slot,
    // a refusal (-1) or a throwing handler drops the text.
    template <class Delivered>
    void deliver(const Delivered& delivered) const noexcept
    {
        std::shared_ptr<const Handler> handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            handler = handler_;
        }
        if (!handler)
            return;
        try {
            (void)(*handler)(delivered);
        } catch (...) {
        }
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Handler> handler_;
};

typedef BasicHandlerSlot<boost::function1<int, const char*>> HandlerSlot;

}  // namespace zorcommon

#endif  // ZOR_COMMON_HANDLER_SLOT_H
