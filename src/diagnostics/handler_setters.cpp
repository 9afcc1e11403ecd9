/*
 * Passes each handler to the one SerialisedDiagnostics object, where an empty handler is installed
 * as empty, not replaced by defaultHandler.
 */
#include "diagnostics/serialised_diagnostics.h"

#include <zorrt.h>

void set_zorrt_error_handler(const boost::function1<int, const char*>& handler)
{
    zorrt::serialisedDiagnostics().installErrorHandler(handler);
}

void set_zorrt_output_handler(const boost::function1<int, const char*>& handler)
{
    zorrt::serialisedDiagnostics().installOutputHandler(handler);
}
