// The one lock over the diagnostic state that every thread shares.
#ifndef ZORRT_DIAGNOSTICS_SERIALISED_DIAGNOSTICS_H
#define ZORRT_DIAGNOSTICS_SERIALISED_DIAGNOSTICS_H

#include "diagnostics/message_printer.h"

#include <zorrt.h>

#include <cstdarg>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace zorrt {

// Owns the lock over both channels, their handlers and the printer, and is the only code of the
// library that takes it. The lock is recursive and held while a handler runs, so that a message
// arrives whole and once; a handler may therefore call back into the library from inside.
class SerialisedDiagnostics {
public:
    // Formats, writes and flushes one message. Printed from inside a handler, the message waits
    // until the one being delivered is through, so that the two never mix in the channel.
    void print(MessagePrinter& printer, std::ostream& stream, int id, va_list args);

    // The crypto library, then the archive library, then our own channel.
    void installErrorHandler(const ZorHandler& handler);
    void installOutputHandler(const ZorHandler& handler);

private:
    struct WaitingLine {
        std::ostream* stream;
        std::string text;
    };
    typedef std::vector<WaitingLine> WaitingLines;
    class Delivery;

    std::recursive_mutex mutex;
    // The lines printed from inside the delivery in progress; null when none is. They belong to
    // that call, so nothing stays allocated between messages.
    WaitingLines* waiting = nullptr;
};

// Never destroyed: the channels close at unload, after every other object of ours, and the
// handler they call then may still call back in.
SerialisedDiagnostics& serialisedDiagnostics();

}  // namespace zorrt

#endif  // ZORRT_DIAGNOSTICS_SERIALISED_DIAGNOSTICS_H
