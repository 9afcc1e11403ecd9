#include "handlers.h"

#include "zorrtcrypto.h"

#include <memory>
#include <mutex>

namespace zorrtcrypto {
namespace {

using Handler = boost::function1<int, const char*>;

// Holds the installed handler behind a shared pointer: a delivery calls it outside the lock, so a
// handler may install another one (or run on another thread) without deadlock, and the one being
// called stays alive until it returns.
class HandlerSlot final {
public:
    void install(const Handler& handler)
    {
        auto copy = std::make_shared<const Handler>(handler);
        std::lock_guard<std::mutex> lock(mutex_);
        handler_ = std::move(copy);
    }

    void deliver(const char* text) const noexcept
    {
        std::shared_ptr<const Handler> handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            handler = handler_;
        }
        if (!handler || handler->empty()) return;
        // A handler that refuses (-1) or throws loses this text; the caller never sees it.
        try {
            (void)(*handler)(text);
        } catch (...) {
        }
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Handler> handler_;
};

HandlerSlot& errorSlot()
{
    static HandlerSlot slot;
    return slot;
}

HandlerSlot& outputSlot()
{
    static HandlerSlot slot;
    return slot;
}

}  // namespace

void reportError(const std::string& reason) noexcept
{
    try {
        std::string text = "zorrtcrypto: " + reason + "\n";
        errorSlot().deliver(text.c_str());
    } catch (...) {
        // Only an allocation failure can land here; the message is lost, not the operation.
    }
}

}  // namespace zorrtcrypto

void set_zorrtcrypto_error_handler(const boost::function1<int, const char*>& handler)
{
    zorrtcrypto::errorSlot().install(handler);
}

void set_zorrtcrypto_output_handler(const boost::function1<int, const char*>& handler)
{
    zorrtcrypto::outputSlot().install(handler);
}
