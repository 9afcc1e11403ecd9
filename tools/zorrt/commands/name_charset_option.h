// --charset, which extract, list and test share: the character set of names the archive does
// not mark as UTF-8, handed to the archive library, which decodes them and judges the name.
#ifndef ZORRT_TOOL_NAME_CHARSET_OPTION_H
#define ZORRT_TOOL_NAME_CHARSET_OPTION_H

#include "../arguments.h"

#include <zorarchiver.h>

namespace zorrt_tool {

OptionSpec nameCharsetOption();

// The charset given, if any; an unknown one is the library's to refuse, before it reads.
void takeNameCharset(const ParsedArguments& arguments, ZorArchOptions& options);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_NAME_CHARSET_OPTION_H
