// Prints a catalogued message as one line, flushed, so that it reaches a handler in one call.
#ifndef ZORRT_DIAGNOSTICS_MESSAGE_PRINTER_H
#define ZORRT_DIAGNOSTICS_MESSAGE_PRINTER_H

#include "diagnostics/message_catalog.h"

#include <cstdarg>
#include <cstddef>
#include <ostream>

namespace zorrt {

// Registers the catalogue with libvq; always 0, whatever libvq answered.
int registerMessages();
// Removes the primary table from libvq; always 0. Called at unload, once messages were printed.
int unregisterMessages();

struct MessagePrinter {
    // Formats message id with its arguments (zero-terminated texts), appends a line feed and
    // writes the line to stream, flushing it. A message libvq cannot format prints nothing.
    // Safe from any thread: see SerialisedDiagnostics.
    void printMessage(std::ostream& stream, int id, ...);

    // Formats message id into text (room bytes, at least 2) as one line ending in a line feed,
    // registering the catalogue first; the line's length, or 0 when libvq produced nothing.
    // Only under the lock of SerialisedDiagnostics.
    std::size_t formatLine(char* text, std::size_t room, int id, va_list args);

    char buffer[2048];
    bool registered;
    int (*registrationHook)();
};

// The one printer, constant-initialised so that it is usable before any constructor runs.
extern MessagePrinter messagePrinter;

}  // namespace zorrt

#endif  // ZORRT_DIAGNOSTICS_MESSAGE_PRINTER_H
