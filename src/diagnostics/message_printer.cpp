#include "diagnostics/message_printer.h"

#include <libvq.h>

#include <cstdarg>
#include <cstring>

namespace zorrt {

MessagePrinter messagePrinter = {{}, false, &registerMessages};

namespace {

// libvq keeps pointers into the catalogue, which goes away with this library: a libvq that
// outlives us (used by others too) must not be left holding them.
struct CatalogueWithdrawal {
    ~CatalogueWithdrawal()
    {
        if (messagePrinter.registered) unregisterMessages();
    }
} catalogueWithdrawal;

}  // namespace

int registerMessages()
{
    vq_memory_context* const context = vqGetMemoryContext();
    vq_mem_add_primary_message_table(context, &primaryMessageTable);
    vq_mem_add_language(context, "ja", &japaneseMessageTable);
    return 0;
}

int unregisterMessages()
{
    vq_mem_remove_primary_message_table(vqGetMemoryContext(), &primaryMessageTable);
    return 0;
}

void MessagePrinter::printMessage(std::ostream& stream, int id, ...)
{
    if (!registered && registrationHook != nullptr) {
        registrationHook();
        registered = true;
    }

    // Room for the text, the line feed and the terminating zero.
    va_list args;
    va_start(args, id);
    const int written = vq_vsprintm(vqGetMessageContext(), buffer, sizeof buffer - 1, id, args);
    va_end(args);
    if (written < 1) return;
    buffer[sizeof buffer - 2] = '\0';  // in case a formatter forgot to terminate

    char* const end = buffer + std::strlen(buffer);
    end[0] = '\n';
    end[1] = '\0';
    stream << buffer << std::flush;
}

}  // namespace zorrt
