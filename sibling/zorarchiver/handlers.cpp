#include "handlers.h"

#include <zorarchiver.h>

#include <mutex>

namespace zorarchiver {
namespace {

typedef boost::function1<int, const char*> Handler;

class Channel {
public:
    void install(const Handler& handler) noexcept
    {
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            handler_ = handler;
        } catch (...) {
            handler_.clear();  // a copy that cannot be made leaves the channel silent
        }
    }

    // The handler runs outside the lock, on a copy, so that it may install another handler.
    void deliver(const std::string& text) noexcept
    {
        try {
            Handler handler;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                handler = handler_;
            }
            if (!handler.empty())
                handler(text.c_str());  // -1 (refused) needs nothing more: the text is dropped
        } catch (...) {
            // boost::bad_function_call, or whatever the handler threw: never the caller's problem
        }
    }

private:
    std::mutex mutex_;
    Handler handler_;
};

// Function-local statics, so that a handler installed from another library's static
// initialisation finds its channel built.
Channel& errorChannel()
{
    static Channel channel;
    return channel;
}

Channel& outputChannel()
{
    static Channel channel;
    return channel;
}

}  // namespace

void reportError(const std::string& text) { errorChannel().deliver(text); }
void reportOutput(const std::string& text) { outputChannel().deliver(text); }

}  // namespace zorarchiver

void set_zorarchiver_error_handler(const boost::function1<int, const char*>& handler)
{
    zorarchiver::errorChannel().install(handler);
}

void set_zorarchiver_output_handler(const boost::function1<int, const char*>& handler)
{
    zorarchiver::outputChannel().install(handler);
}
