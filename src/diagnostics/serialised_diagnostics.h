// The one lock over the diagnostic state that every thread shares, for the messages of all three
// libraries.
#ifndef ZORRT_DIAGNOSTICS_SERIALISED_DIAGNOSTICS_H
#define ZORRT_DIAGNOSTICS_SERIALISED_DIAGNOSTICS_H

#include <zorrt.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace zorrt {

// The handler object the application installed, shared by our channel and the handlers we
// forward to the sibling libraries: every delivery calls this one object, so a handler that
// keeps state (counts, refuses after some texts) keeps it. Never null once made.
typedef std::shared_ptr<const ZorHandler> HeldHandler;

// Owns the lock over both channels, their handlers and the printer, and is the only code of the
// library that takes it. The lock belongs to one thread at a time and is held while a handler
// runs, so that one handler call runs at a time and a message arrives whole and once, whichever
// library printed it. The thread that holds it may call back into the library from inside a
// handler: what it prints then waits until the delivery in progress is through.
class SerialisedDiagnostics {
public:
    // What formats one line of text: into text (room bytes, at least 2), its length, or 0 when
    // there is none. Called at most once a print, under the lock.
    struct LineFormat {
        std::size_t (*format)(void* context, char* text, std::size_t room);
        void* context;
    };

    // Formats one line into buffer (room bytes), then writes it to stream and flushes it; into
    // a line of its own when the buffer may still be on its way into the channel.
    void print(std::ostream& stream, char* buffer, std::size_t room, LineFormat line);

    // Delivers a sibling library's text to target under the lock, as our own messages are;
    // the handler's result, or 0 when the text waits in line for another delivery.
    int forward(const HeldHandler& target, const char* text) noexcept;

    // The crypto library, then the archive library, then our own channel. Each sibling is given
    // a handler that calls the caller's one through this lock (an empty one for an empty
    // handler).
    void installErrorHandler(const ZorHandler& handler);
    void installOutputHandler(const ZorHandler& handler);

    // Made by the thread that holds the lock (a handler that called back in) around a call that
    // waits for other threads, such as an extraction's workers: while one lives, the messages
    // of other threads wait in line behind the delivery in progress instead of waiting for the
    // lock, which that thread would never let go.
    class WaitingForOthers {
    public:
        explicit WaitingForOthers(SerialisedDiagnostics& diagnostics);
        WaitingForOthers(const WaitingForOthers&) = delete;
        WaitingForOthers& operator=(const WaitingForOthers&) = delete;
        ~WaitingForOthers();

    private:
        SerialisedDiagnostics& diagnostics;
        bool counted = false;
    };

    // At unload: the siblings get the caller's handlers themselves, for our code goes away with
    // the handlers we forwarded; and we let go of ours.
    void withdraw() noexcept;

private:
    // A text that waits for the delivery in progress: a line for one of our streams, or a
    // sibling's text for the handler it was forwarded with.
    struct WaitingLine {
        std::ostream* stream;
        HeldHandler target;
        std::string text;
    };
    typedef std::unique_lock<std::mutex> StateLock;
    enum class Busy { wait, queue };

    bool enter(StateLock& lock, Busy busy);
    void leave(StateLock& lock);
    bool mustQueue(StateLock& lock);
    void deliverWaiting(StateLock& lock) noexcept;
    void install(const ZorHandler& handler, HeldHandler& held, bool error);

    std::mutex state;
    std::condition_variable released;
    std::thread::id owner;  // the thread that holds the lock; none when it is free
    unsigned depth = 0;     // how often the owner entered
    bool delivering = false;
    unsigned waitedFor = 0;            // WaitingForOthers alive on the owner's thread
    std::vector<WaitingLine> waiting;  // delivered in order by the owner alone
    HeldHandler errorHandler;
    HeldHandler outputHandler;
};

// Never destroyed: the channels close at unload, after every other object of ours, and the
// handler they call then may still call back in.
SerialisedDiagnostics& serialisedDiagnostics();

}  // namespace zorrt

#endif  // ZORRT_DIAGNOSTICS_SERIALISED_DIAGNOSTICS_H
