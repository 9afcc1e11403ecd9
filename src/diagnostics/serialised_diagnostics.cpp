#include "diagnostics/serialised_diagnostics.h"

#include "diagnostics/channels.h"

#include <zorarchiver.h>
#include <zorrtcrypto.h>

#include <new>

namespace zorrt {

// Marks a delivery in progress, with the lines that wait for it.
class SerialisedDiagnostics::Delivery {
public:
    Delivery(SerialisedDiagnostics& owner, WaitingLines& lines) : owner(owner)
    {
        owner.waiting = &lines;
    }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    ~Delivery() { owner.waiting = nullptr; }

private:
    SerialisedDiagnostics& owner;
};

void SerialisedDiagnostics::print(MessagePrinter& printer, std::ostream& stream, int id,
                                  va_list args)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    if (waiting != nullptr) {
        // The printer's buffer may still be on its way into the channel.
        char line[sizeof printer.buffer];
        const std::size_t length = printer.formatLine(line, sizeof line, id, args);
        if (length != 0)
            waiting->push_back({&stream, std::string(line, length)});
        return;
    }
    if (printer.formatLine(printer.buffer, sizeof printer.buffer, id, args) == 0)
        return;
    WaitingLines lines;
    const Delivery delivery(*this, lines);
    stream << printer.buffer << std::flush;
    // A handler may print again while a waiting line is delivered: the list grows meanwhile.
    for (std::size_t next = 0; next < lines.size(); ++next) {
        const WaitingLine line = std::move(lines[next]);
        *line.stream << line.text << std::flush;
    }
}

// Nothing is flushed: text pending in the channel goes to the new handler.
void SerialisedDiagnostics::installErrorHandler(const ZorHandler& handler)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    set_zorrtcrypto_error_handler(handler);
    set_zorarchiver_error_handler(handler);
    errorChannelBuffer()->handler = handler;
}

void SerialisedDiagnostics::installOutputHandler(const ZorHandler& handler)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    set_zorrtcrypto_output_handler(handler);
    set_zorarchiver_output_handler(handler);
    outputChannelBuffer()->handler = handler;
}

SerialisedDiagnostics& serialisedDiagnostics()
{
    alignas(SerialisedDiagnostics) static unsigned char storage[sizeof(SerialisedDiagnostics)];
    static SerialisedDiagnostics* const instance = ::new (storage) SerialisedDiagnostics;
    return *instance;
}

}  // namespace zorrt
