// The two channels of zorarchiver: each hands one text to the handler that zorrt forwarded.
#ifndef ZORARCHIVER_CHANNELS_H
#define ZORARCHIVER_CHANNELS_H

#include <library_channels.h>

#include <string>

namespace zorarchiver {

// Lines "zorarchiver: <subject>: <reason>\n" and the output texts. Never throws: a missing,
// empty or refusing (-1) handler simply drops the text.
const zorcommon::LibraryChannels& channels();

// Each call is one finished text for the handler, as it is; nothing is buffered. Never throws.
void reportError(const std::string& text) noexcept;
void reportOutput(const std::string& text) noexcept;

}  // namespace zorarchiver

#endif  // ZORARCHIVER_CHANNELS_H
