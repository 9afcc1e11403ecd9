#include "common_options.h"

#include "../platform/help_text.h"

namespace zorrt_tool {

std::vector<OptionSpec> withCommonOptions(std::vector<OptionSpec> options)
{
    options.push_back({"lang", '\0', true, "en|ja", "message language"});
    options.push_back({"help", 'h', false, "", "show this help"});
    return options;
}

OptionSpec verboseOption(const char* help) { return {"verbose", 'v', false, "", help}; }

OptionSpec quietOption(bool summaries)
{
    return {
        "quiet", 'q', false, "",
        summaries ? "no progress line and no summary; errors are still shown" : "no progress line"};
}

OptionSpec excludeOption()
{
    return {"exclude", '\0', true, "PATTERN",
            "leave out entries matching PATTERN (also by their last\n"
            "components: '*.o' leaves out src/a.o); may be repeated"};
}

OptionSpec stripComponentsOption()
{
    return {"strip-components", '\0', true, "N",
            "remove the first N folders of every name; an entry left\n"
            "with no name is skipped"};
}

OptionSpec charsetOption()
{
    return {"charset", '\0', true, "CHARSET",
            "decode names and comments not marked as UTF-8 from\n"
            "CHARSET (CP932, SHIFT_JIS, CP437, CP850, CP1252, UTF-8...)"};
}

OptionSpec passwordFileOption()
{
    return {"password-file", '\0', true, "FILE", help_text::passwordFile(), ArgumentKind::Name};
}

}  // namespace zorrt_tool
