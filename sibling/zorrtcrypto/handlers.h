// The crypto library's two channels; only the error channel receives text.
#ifndef ZORRTCRYPTO_HANDLERS_H
#define ZORRTCRYPTO_HANDLERS_H

#include <library_channels.h>

namespace zorrtcrypto {

// Lines "zorrtcrypto: <reason>\n", one text per message. Never throws; with no handler, an empty
// one or one that fails, the text is dropped.
const zorcommon::LibraryChannels& channels();

}  // namespace zorrtcrypto

#endif  // ZORRTCRYPTO_HANDLERS_H
