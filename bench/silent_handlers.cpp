#include "silent_handlers.h"

#include <zorrt.h>

#include <utility>

namespace zorbench {
namespace {

std::string& lastError()
{
    static std::string text;
    return text;
}

}  // namespace

void installSilentHandlers()
{
    // Errors only come on failure, so keeping them costs nothing in a measured run.
    set_zorrt_error_handler([](const char* text) {
        lastError() = text != nullptr ? text : "";
        return 0;
    });
    set_zorrt_output_handler([](const char*) { return 0; });
}

std::string takeLastError() { return std::exchange(lastError(), std::string()); }

}  // namespace zorbench
