#include "name_charset_option.h"

namespace zorrt_tool {

OptionSpec nameCharsetOption()
{
    return {"charset", '\0', true, "CHARSET",
            "decode names and comments not marked as UTF-8 from\n"
            "CHARSET (CP932, SHIFT_JIS, CP437, CP850, CP1252, UTF-8...)"};
}

void takeNameCharset(const ParsedArguments& arguments, ZorArchOptions& options)
{
    options.nameCharset = arguments.value("charset");
}

}  // namespace zorrt_tool
