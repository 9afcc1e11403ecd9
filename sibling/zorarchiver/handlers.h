// The two channels of zorarchiver: each hands one text to the handler that zorrt forwarded.
#ifndef ZORARCHIVER_HANDLERS_H
#define ZORARCHIVER_HANDLERS_H

#include <string>

namespace zorarchiver {

// Each call is one text for the handler; nothing is buffered. Never throws: a missing, empty or
// refusing (-1) handler simply drops the text.
void reportError(const std::string& text);
void reportOutput(const std::string& text);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_HANDLERS_H
