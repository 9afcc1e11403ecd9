// Expansion of message templates: %s, %1 to %9 and %% over zero-terminated argument texts.
#ifndef LIBVQ_MESSAGE_FORMATTER_H
#define LIBVQ_MESSAGE_FORMATTER_H

#include <cstddef>

namespace vq {

// How a text that does not fit is cut: never inside a character of this encoding.
enum class Encoding { Utf8, ShiftJis };

// How many arguments the template reads: the highest position named or the number of %s,
// whichever is larger.
int argumentsNeeded(const char* text);

// Expands text with args (argumentsNeeded(text) of them, any may be null) into buffer, writing
// at most room - 1 characters and a terminator (room >= 1). Returns the characters written.
size_t expandTemplate(const char* text, const char* const* args, char* buffer, size_t room,
                      Encoding encoding);

}  // namespace vq

#endif  // LIBVQ_MESSAGE_FORMATTER_H
