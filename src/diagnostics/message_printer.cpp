#include "diagnostics/message_printer.h"

#include "diagnostics/serialised_diagnostics.h"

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
        if (messagePrinter.registered)
            unregisterMessages();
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

namespace {

struct MessageCall {
    MessagePrinter* printer;
    int id;
    va_list* args;
};

std::size_t formatCall(void* context, char* text, std::size_t room)
{
    MessageCall& call = *static_cast<MessageCall*>(context);
    return call.printer->formatLine(text, room, call.id, *call.args);
}

}  // namespace

void MessagePrinter::printMessage(std::ostream& stream, int id, ...)
{
    va_list args;
    va_start(args, id);
    MessageCall call{this, id, &args};
    serialisedDiagnostics().print(stream, buffer, sizeof buffer, {&formatCall, &call});
    va_end(args);
}

std::size_t MessagePrinter::formatLine(char* text, std::size_t room, int id, va_list args)
{
    if (!registered && registrationHook != nullptr) {
        registrationHook();
        registered = true;
    }

    // Room for the text, the line feed and the terminating zero.
    const int written = vq_vsprintm(vqGetMessageContext(), text, room - 1, id, args);
    if (written < 1)
        return 0;
    text[room - 2] = '\0';  // in case a formatter forgot to terminate

    const std::size_t length = std::strlen(text);
    text[length] = '\n';
    text[length + 1] = '\0';
    return length + 1;
}

}  // namespace zorrt
