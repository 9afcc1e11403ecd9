#include "handlers.h"

#include "zorrtcrypto.h"

namespace zorrtcrypto {
namespace {

// A function-local static, so that a handler installed from another library's static
// initialisation finds its channels built.
zorcommon::LibraryChannels& ownChannels()
{
    static zorcommon::LibraryChannels channels("zorrtcrypto");
    return channels;
}

}  // namespace

const zorcommon::LibraryChannels& channels() { return ownChannels(); }

}  // namespace zorrtcrypto

void set_zorrtcrypto_error_handler(const boost::function1<int, const char*>& handler)
{
    zorrtcrypto::ownChannels().installErrorHandler(handler);
}

void set_zorrtcrypto_output_handler(const boost::function1<int, const char*>& handler)
{
    zorrtcrypto::ownChannels().installOutputHandler(handler);
}
