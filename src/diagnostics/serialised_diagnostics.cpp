#include "diagnostics/serialised_diagnostics.h"

#include "diagnostics/channels.h"

#include <zorarchiver.h>
#include <zorrtcrypto.h>

#include <new>
#include <utility>

namespace zorrt {
namespace {

// What our channel's device holds: the held object itself is called.
struct CallHeld {
    HeldHandler held;
    int operator()(const char* text) const
    {
        // A handler may replace this very object from inside; the copy keeps what runs alive.
        const HeldHandler running = held;
        return (*running)(text);
    }
};

// What the siblings are given: their texts reach the held object through the lock.
struct ForwardHeld {
    HeldHandler held;
    int operator()(const char* text) const { return serialisedDiagnostics().forward(held, text); }
};

// Built on the first change of handlers, after the siblings' channels were, so that it goes
// first: at unload, and at exit before their channels are destroyed.
struct Withdrawal {
    ~Withdrawal() { serialisedDiagnostics().withdraw(); }
};

void keepWithdrawal() { static const Withdrawal withdrawal; }

void tellSiblings(const ZorHandler& forwarded, bool error)
{
    if (error) {
        set_zorrtcrypto_error_handler(forwarded);
        set_zorarchiver_error_handler(forwarded);
    } else {
        set_zorrtcrypto_output_handler(forwarded);
        set_zorarchiver_output_handler(forwarded);
    }
}

}  // namespace

bool SerialisedDiagnostics::enter(StateLock& lock, Busy busy)
{
    const std::thread::id self = std::this_thread::get_id();
    if (owner == self) {
        ++depth;
        return true;
    }
    released.wait(lock, [&] {
        return owner == std::thread::id() || (busy == Busy::queue && waitedFor != 0);
    });
    if (owner != std::thread::id())
        return false;
    owner = self;
    depth = 1;
    return true;
}

void SerialisedDiagnostics::leave(StateLock& lock)
{
    if (--depth != 0)
        return;
    owner = std::thread::id();
    lock.unlock();
    released.notify_all();
}

// True when the text must wait in line: printed from inside a handler, or while the thread that
// holds the lock waits for others. False once this thread holds the lock.
bool SerialisedDiagnostics::mustQueue(StateLock& lock)
{
    if (owner == std::this_thread::get_id() && delivering)
        return true;
    return !enter(lock, Busy::queue);
}

// A handler may print again, or another thread may join the line, while a waiting text is
// delivered: the line grows meanwhile.
void SerialisedDiagnostics::deliverWaiting(StateLock& lock) noexcept
{
    for (std::size_t next = 0; next < waiting.size();) {
        {
            const WaitingLine line = std::move(waiting[next++]);
            lock.unlock();
            if (line.stream != nullptr) {
                *line.stream << line.text << std::flush;
            } else {
                try {
                    (void)(*line.target)(line.text.c_str());
                } catch (...) {
                    // The sibling that printed it is long gone; the text is dropped, as it
                    // would have been there.
                }
            }
        }  // the line, and perhaps the last hold on a replaced handler, go before the lock
        lock.lock();
    }
    // Nothing stays allocated between messages: the storage of this object outlives the library
    // (it is never destroyed), and what it held then would be lost.
    std::vector<WaitingLine>().swap(waiting);
}

void SerialisedDiagnostics::print(std::ostream& stream, char* buffer, std::size_t room,
                                  LineFormat line)
{
    StateLock lock(state);
    if (mustQueue(lock)) {
        // The buffer may still be on its way into the channel.
        std::string text(room, '\0');
        const std::size_t length = line.format(line.context, &text[0], room);
        if (length != 0) {
            text.resize(length);
            waiting.push_back({&stream, nullptr, std::move(text)});
        }
        return;
    }
    if (line.format(line.context, buffer, room) != 0) {
        delivering = true;
        lock.unlock();
        stream << buffer << std::flush;
        lock.lock();
        deliverWaiting(lock);
        delivering = false;
    }
    leave(lock);
}

int SerialisedDiagnostics::forward(const HeldHandler& target, const char* text) noexcept
{
    try {
        // A sibling may drop the handler that holds target while it runs.
        const HeldHandler running = target;
        StateLock lock(state);
        if (mustQueue(lock)) {
            waiting.push_back({nullptr, running, text});
            return 0;
        }
        delivering = true;
        lock.unlock();
        int result = -1;
        try {
            result = (*running)(text);
        } catch (...) {
            // Refused, as far as the sibling can tell; the lock must still be let go.
        }
        lock.lock();
        deliverWaiting(lock);
        delivering = false;
        leave(lock);
        return result;
    } catch (...) {
        return -1;  // no memory to keep the text in line: it is lost, not the operation
    }
}

// Nothing is flushed: text pending in the channel goes to the new handler. A failed copy of the
// handler reaches the caller before anything changed.
void SerialisedDiagnostics::install(const ZorHandler& handler, HeldHandler& current, bool error)
{
    const HeldHandler held =
        handler.empty() ? nullptr : std::make_shared<const ZorHandler>(handler);
    const ZorHandler forwarded = held ? ZorHandler(ForwardHeld{held}) : ZorHandler();
    const ZorHandler own = held ? ZorHandler(CallHeld{held}) : ZorHandler();
    HeldHandler replaced;  // released after the lock
    StateLock lock(state);
    enter(lock, Busy::wait);
    // The siblings are told without the state mutex, as one of them may print meanwhile: that
    // text still reaches the handler being replaced.
    lock.unlock();
    try {
        tellSiblings(forwarded, error);
        keepWithdrawal();
        (error ? errorChannelBuffer() : outputChannelBuffer())->handler = own;
    } catch (...) {
        lock.lock();
        leave(lock);
        throw;
    }
    lock.lock();
    replaced = std::move(current);
    current = held;
    leave(lock);
}

void SerialisedDiagnostics::installErrorHandler(const ZorHandler& handler)
{
    install(handler, errorHandler, true);
}

void SerialisedDiagnostics::installOutputHandler(const ZorHandler& handler)
{
    install(handler, outputHandler, false);
}

void SerialisedDiagnostics::withdraw() noexcept
{
    HeldHandler error;
    HeldHandler output;
    {
        const std::lock_guard<std::mutex> lock(state);
        error.swap(errorHandler);
        output.swap(outputHandler);
    }
    try {
        tellSiblings(error ? *error : ZorHandler(), true);
        tellSiblings(output ? *output : ZorHandler(), false);
    } catch (...) {
        // Only memory; the siblings then stay silent, their slots emptied by the failed copy.
    }
}

SerialisedDiagnostics::WaitingForOthers::WaitingForOthers(SerialisedDiagnostics& diagnostics)
    : diagnostics(diagnostics)
{
    const std::lock_guard<std::mutex> lock(diagnostics.state);
    if (diagnostics.owner != std::this_thread::get_id())
        return;
    ++diagnostics.waitedFor;
    counted = true;
    diagnostics.released.notify_all();  // the threads waiting for the lock now join the line
}

SerialisedDiagnostics::WaitingForOthers::~WaitingForOthers()
{
    if (!counted)
        return;
    const std::lock_guard<std::mutex> lock(diagnostics.state);
    --diagnostics.waitedFor;
}

SerialisedDiagnostics& serialisedDiagnostics()
{
    alignas(SerialisedDiagnostics) static unsigned char storage[sizeof(SerialisedDiagnostics)];
    static SerialisedDiagnostics* const instance = ::new (storage) SerialisedDiagnostics;
    return *instance;
}

}  // namespace zorrt
