#include "channels.h"
#include "caller_paths.h"

#include <zorarchiver.h>

namespace zorarchiver {
namespace {

// A function-local static, so that a handler installed from another library's static
// initialisation finds its channels built.
zorcommon::LibraryChannels& ownChannels()
{
    static zorcommon::LibraryChannels channels("zorarchiver", &givenPathText);
    return channels;
}

}  // namespace

const zorcommon::LibraryChannels& channels() { return ownChannels(); }

void reportError(const std::string& text) noexcept { ownChannels().errorText(text); }
void reportOutput(const std::string& text) noexcept { ownChannels().output(text); }

}  // namespace zorarchiver

void set_zorarchiver_error_handler(const boost::function1<int, const char*>& handler)
{
    zorarchiver::ownChannels().installErrorHandler(handler);
}

void set_zorarchiver_output_handler(const boost::function1<int, const char*>& handler)
{
    zorarchiver::ownChannels().installOutputHandler(handler);
}
