// Shorthand for printing a catalogued message on the error channel.
#ifndef ZORRT_OPERATIONS_MESSAGES_H
#define ZORRT_OPERATIONS_MESSAGES_H

#include "diagnostics/channels.h"
#include "diagnostics/message_printer.h"

namespace zorrt {

template <typename... Texts>
void printError(int id, Texts... texts)
{
    messagePrinter.printMessage(errorStream(), id, static_cast<const char*>(texts)...);
}

}  // namespace zorrt

#endif  // ZORRT_OPERATIONS_MESSAGES_H
