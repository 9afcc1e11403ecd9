#include "selection.h"

#include "entry_rules.h"

namespace zorarchiver {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string matchingName(const std::string& name)
{
    std::size_t begin = 0;
    while (name.compare(begin, 2, "./") == 0) {
        begin += 2;
        while (begin < name.size() && name[begin] == '/')
            ++begin;
    }
    std::size_t end = name.size();
    while (end > begin && name[end - 1] == '/')
        --end;
    return name.substr(begin, end - begin);
}

std::string strippedName(const std::string& name, unsigned count)
{
    std::size_t at = 0;
    for (unsigned stripped = 0; stripped < count; ++stripped) {
        while (at < name.size() && !isSeparator(name[at]))
            ++at;
        if (at == name.size())
            return std::string();
        ++at;
    }
    return name.substr(at);
}

Selection::Selection(const ZorArchOptions& options)
    : given_(options.patterns),
      matched_(options.patterns.size(), false),
      strip_(options.stripComponents)
{
    for (const std::string& pattern : options.patterns)
        patterns_.emplace_back(matchingName(pattern));
    for (const std::string& pattern : options.excludes)
        excludes_.emplace_back(matchingName(pattern));
}

bool Selection::chooses(const std::string& name)
{
    const std::string shown = matchingName(name);
    bool chosen = patterns_.empty();
    for (std::size_t i = 0; i < patterns_.size(); ++i)
        if (patterns_[i].matchesOrHolds(shown)) {
            matched_[i] = true;
            chosen = true;
        }
    if (!chosen)
        return false;
    for (const GlobPattern& pattern : excludes_)
        if (pattern.matchesAPart(shown))
            return false;
    return true;
}

std::optional<std::string> Selection::nameOf(const std::string& name) const
{
    // A stored name that says nothing is left whole, for the judge.
    if (strip_ == 0 || checkEntryName(name).nameless)
        return name;
    std::string stripped = strippedName(name, strip_);
    // "top/" and "top/./" leave only the destination itself.
    if (stripped.empty() || checkEntryName(stripped).nameless)
        return std::nullopt;
    return stripped;
}

std::vector<std::string> Selection::unmatched() const
{
    std::vector<std::string> left;
    for (std::size_t i = 0; i < patterns_.size(); ++i)
        if (!matched_[i])
            left.push_back(given_[i]);
    return left;
}

}  // namespace zorarchiver
