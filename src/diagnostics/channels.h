// The two diagnostic channels: text written to a channel stream reaches its handler on flush.
#ifndef ZORRT_DIAGNOSTICS_CHANNELS_H
#define ZORRT_DIAGNOSTICS_CHANNELS_H

#include "diagnostics/puts_fn_device.h"

#include <boost/iostreams/stream_buffer.hpp>

#include <ostream>

namespace zorrt {

typedef kx::basic_puts_fn_device<char> PutsFnDevice;
typedef boost::iostreams::stream_buffer<PutsFnDevice, std::char_traits<char>, std::allocator<char>,
                                        boost::iostreams::output>
    ChannelBuffer;

// Receives every catalogued message.
std::ostream& errorStream();
// Written to by nothing in this library; its handler matters to the sibling libraries.
std::ostream& outputStream();

ChannelBuffer& errorChannelBuffer();
ChannelBuffer& outputChannelBuffer();

// Discards the text; the handler of a channel until the application installs one.
int defaultHandler(const char* text);

}  // namespace zorrt

#endif  // ZORRT_DIAGNOSTICS_CHANNELS_H
