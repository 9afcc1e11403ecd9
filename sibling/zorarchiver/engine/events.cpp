#include "events.h"

#include <memory>
#include <mutex>

namespace zorarchiver {
namespace {

typedef boost::function1<void, const ZorArchEvent&> EventHandler;

// Copied under the lock, called outside it on a copy that lives until it returns, so that a
// handler may install another one.
class EventSlot {
public:
    void install(const EventHandler& handler) noexcept
    {
        std::shared_ptr<const EventHandler> copy;
        try {
            if (!handler.empty())
                copy = std::make_shared<const EventHandler>(handler);
        } catch (...) {
        }
        std::lock_guard<std::mutex> lock(mutex_);
        handler_.swap(copy);
    }

    void deliver(const ZorArchEvent& event) const noexcept
    {
        std::shared_ptr<const EventHandler> handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            handler = handler_;
        }
        if (!handler)
            return;
        try {
            (*handler)(event);
        } catch (...) {
        }
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const EventHandler> handler_;
};

EventSlot& eventSlot()
{
    static EventSlot slot;
    return slot;
}

}  // namespace

void reportEvent(const ZorArchEvent& event) noexcept { eventSlot().deliver(event); }

}  // namespace zorarchiver

void set_zorarchiver_event_handler(const boost::function1<void, const ZorArchEvent&>& handler)
{
    zorarchiver::eventSlot().install(handler);
}
