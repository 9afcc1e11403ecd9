#include "diagnostics/channels.h"

namespace zorrt {

int defaultHandler(const char*) { return 0; }

namespace {

// These globals are built in this order and destroyed in reverse. The buffers outlive the
// streams over them, and their automatic close hands pending text to the handler installed at
// unload.
const PutsFnDevice errorDevicePrototype(&defaultHandler);
const PutsFnDevice outputDevicePrototype(&defaultHandler);
ChannelBuffer errorBuffer(errorDevicePrototype);
ChannelBuffer outputBuffer(outputDevicePrototype);
std::ostream outputChannel(&outputBuffer);
std::ostream errorChannel(&errorBuffer);

}  // namespace

std::ostream& errorStream() { return errorChannel; }

std::ostream& outputStream() { return outputChannel; }

ChannelBuffer& errorChannelBuffer() { return errorBuffer; }

ChannelBuffer& outputChannelBuffer() { return outputBuffer; }

}  // namespace zorrt
