#include "handlers.h"

#include <zorarchiver.h>

#include <handler_slot.h>

namespace zorarchiver {
namespace {

// Function-local statics, so that a handler installed from another library's static
// initialisation finds its slot built.
zorcommon::HandlerSlot& errorSlot()
{
    static zorcommon::HandlerSlot slot;
    return slot;
}

zorcommon::HandlerSlot& outputSlot()
{
    static zorcommon::HandlerSlot slot;
    return slot;
}

}  // namespace

void reportError(const std::string& text) { errorSlot().deliver(text.c_str()); }
void reportOutput(const std::string& text) { outputSlot().deliver(text.c_str()); }

}  // namespace zorarchiver

void set_zorarchiver_error_handler(const boost::function1<int, const char*>& handler)
{
    zorarchiver::errorSlot().install(handler);
}

void set_zorarchiver_output_handler(const boost::function1<int, const char*>& handler)
{
    zorarchiver::outputSlot().install(handler);
}
