#include "diagnostics/channels.h"

#include <zorarchiver.h>
#include <zorrt.h>
#include <zorrtcrypto.h>

namespace {

// The siblings get the handler before our own channel does; nothing is flushed here.
void installHandler(zorrt::ChannelBuffer& buffer, const ZorHandler& handler)
{
    buffer->handler = handler;
}

}  // namespace

void set_zorrt_error_handler(const boost::function1<int, const char*>& handler)
{
    set_zorrtcrypto_error_handler(handler);
    set_zorarchiver_error_handler(handler);
    installHandler(zorrt::errorChannelBuffer(), handler);
}

void set_zorrt_output_handler(const boost::function1<int, const char*>& handler)
{
    set_zorrtcrypto_output_handler(handler);
    set_zorarchiver_output_handler(handler);
    installHandler(zorrt::outputChannelBuffer(), handler);
}
