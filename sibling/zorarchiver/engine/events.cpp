/*
 * Hands events to one process-wide handler: set_zorarchiver_event_handler installs it in a slot
 * created on first use, and reportEvent delivers through that same slot.
 */
#include "events.h"

#include <handler_slot.h>

namespace zorarchiver {
namespace {

typedef zorcommon::BasicHandlerSlot<boost::function1<void, const ZorArchEvent&>> EventSlot;

EventSlot& eventSlot()
{
    static EventSlot slot;
    return slot;
}

}  // namespace

void reportEvent(const ZorArchEvent& event) noexcept { eventSlot().deliver(event); }

}  // namespace zorarchiver

void set_zorarchiver_event_handler(const boost::function1<void, const ZorArchEvent&>& handler)
{
    zorarchiver::eventSlot().install(handler);
}
