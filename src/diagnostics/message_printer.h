// Prints a catalogued message as one line, flushed, so that it reaches a handler in one call.
#ifndef ZORRT_DIAGNOSTICS_MESSAGE_PRINTER_H
#define ZORRT_DIAGNOSTICS_MESSAGE_PRINTER_H

#include "diagnostics/message_catalog.h"

#include <ostream>

namespace zorrt {

// Registers the catalogue with libvq; always 0, whatever libvq answered.
int registerMessages();
// Removes the primary table from libvq; always 0. Nothing in the library calls it.
int unregisterMessages();

struct MessagePrinter {
    // Formats message id with its arguments (zero-terminated texts), appends a line feed and
    // writes the line to stream, flushing it. A message libvq cannot format prints nothing.
    void printMessage(std::ostream& stream, int id, ...);

    char buffer[2048];
    bool registered;
    int (*registrationHook)();
};

// The one printer, constant-initialised so that it is usable before any constructor runs.
extern MessagePrinter messagePrinter;

}  // namespace zorrt

#endif  // ZORRT_DIAGNOSTICS_MESSAGE_PRINTER_H
