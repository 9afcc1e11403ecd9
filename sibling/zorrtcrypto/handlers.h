// The crypto library's two handler slots; only the error slot receives text.
#ifndef ZORRTCRYPTO_HANDLERS_H
#define ZORRTCRYPTO_HANDLERS_H

#include <string>

namespace zorrtcrypto {

// Hands "zorrtcrypto: <reason>\n" to the installed error handler as one text. Never throws; with
// no handler, an empty one or one that fails, the text is dropped.
void reportError(const std::string& reason) noexcept;

}  // namespace zorrtcrypto

#endif  // ZORRTCRYPTO_HANDLERS_H
