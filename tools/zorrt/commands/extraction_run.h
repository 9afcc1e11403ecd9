// What extract and test share: an extraction of the archive library run with the progress line,
// -v and -q following its events, and an archive on standard input copied first.
#ifndef ZORRT_TOOL_EXTRACTION_RUN_H
#define ZORRT_TOOL_EXTRACTION_RUN_H

#include "command.h"

#include <zorarchiver.h>

#include <string>

namespace zorrt_tool {

struct ExtractionRun {
    std::string archive;  // as given; "-" is standard input
    bool toDestination = false;
    std::string destination;  // with toDestination; otherwise the folder beside the archive
    ZorArchOptions options;
    const char* phase = "extracting";  // the progress line's word
    const char* failure = "extract";   // "cannot extract ARCHIVE", when nothing else was said
};

// Runs the extraction with the setup's progress line and copy of standard input; kSuccess or
// kFailure.
int runExtraction(const ExtractionRun& run, const ParsedArguments& arguments, Setup& setup,
                  Console& console);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_EXTRACTION_RUN_H
