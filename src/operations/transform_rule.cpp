/*
 * Picks a file's transform by lower-casing its extension and walking the rule chain until a list
 * holds it.
 */
#include "operations/transform_rule.h"

#include <algorithm>
#include <cctype>

namespace zorrt {
namespace {

// The extension is taken from the whole path, folders included, as the rules expect.
bool lowerCaseExtension(const char* path, std::string& extension)
{
    const std::string text(path);
    // With no full stop in the name, a folder's counts: "a.b/c" gives ".b/c".
    const std::string::size_type dot = text.rfind('.');
    if (dot == std::string::npos)
        return false;
    extension = text.substr(dot);
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return true;
}

}  // namespace

ZorTransform* TransformRule::findTransform(const char* path) const
{
    std::string extension;
    if (path == nullptr || !lowerCaseExtension(path, extension))
        return nullptr;
    for (const TransformRule* rule = this; rule != nullptr; rule = rule->next.get()) {
        const std::vector<std::string>& list = *rule->extensions;
        // Only the extension was lowered, so a list entry ".M" would never match.
        if (std::find(list.begin(), list.end(), extension) != list.end())
            return rule->transform.get();
    }
    return nullptr;
}

}  // namespace zorrt
