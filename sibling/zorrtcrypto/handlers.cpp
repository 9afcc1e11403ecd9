#include "handlers.h"

#include "zorrtcrypto.h"

#include <handler_slot.h>

namespace zorrtcrypto {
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

void reportError(const std::string& reason) noexcept
{
    try {
        std::string text = "zorrtcrypto: " + reason + "\n";
        errorSlot().deliver(text.c_str());
    } catch (...) {
        // Only an allocation failure can land here; the message is lost, not the operation.
    }
}

}  // namespace zorrtcrypto

void set_zorrtcrypto_error_handler(const boost::function1<int, const char*>& handler)
{
    zorrtcrypto::errorSlot().install(handler);
}

void set_zorrtcrypto_output_handler(const boost::function1<int, const char*>& handler)
{
    zorrtcrypto::outputSlot().install(handler);
}
