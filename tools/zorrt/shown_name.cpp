/*
 * Keeps the names from the command line and looks up each name a message mentions, so that it
 * appears in the user's own spelling before it is escaped.
 */
#include "shown_name.h"

#include "platform/console_text.h"

#include <utility>

namespace zorrt_tool {
namespace {

std::vector<PassedName>& passedNames()
{
    static std::vector<PassedName> names;
    return names;
}

}  // namespace

void rememberTypedNames(std::vector<PassedName> names) { passedNames() = std::move(names); }

std::string typedFormOf(const std::string& name)
{
    // The first match wins when two typed names were given alike.
    for (const PassedName& passed : passedNames())
        if (passed.given == name)
            return passed.typed;
    return platform::narrowAsText(name);
}

std::string quotedName(const std::string& name) { return zorcommon::quotedName(typedFormOf(name)); }

}  // namespace zorrt_tool
