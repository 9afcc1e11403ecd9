#include "selection.h"

#include "entry_rules.h"

namespace zorarchiver {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// A set "[...]" at pattern[at] (just after '['): whether c is in it; end is set after ']'.
// false with end npos when the set is not closed, so '[' is then an ordinary character.
bool inSet(const std::string& pattern, std::size_t at, char c, std::size_t& end)
{
    bool negated = false;
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
        negated = true;
        ++at;
    }
    bool found = false;
    for (std::size_t i = at; i < pattern.size(); ++i) {
        if (pattern[i] == ']' && i != at) {
            end = i + 1;
            return found != negated && c != '/';
        }
        char low = pattern[i];
        if (low == '\\' && i + 1 < pattern.size())
            low = pattern[++i];
        char high = low;
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            i += 2;
            high = pattern[i];
            if (high == '\\' && i + 1 < pattern.size())
                high = pattern[++i];
        }
        if (static_cast<unsigned char>(c) >= static_cast<unsigned char>(low) &&
            static_cast<unsigned char>(c) <= static_cast<unsigned char>(high))
            found = true;
    }
    end = std::string::npos;
    return false;
}

bool globFrom(const std::string& pattern, std::size_t p, const std::string& name, std::size_t n)
{
    while (p < pattern.size()) {
        const char c = pattern[p];
        if (c == '*') {
            const bool crossing = p + 1 < pattern.size() && pattern[p + 1] == '*';
            while (p < pattern.size() && pattern[p] == '*')
                ++p;
            for (std::size_t at = n;; ++at) {
                if (globFrom(pattern, p, name, at))
                    return true;
                if (at == name.size() || (!crossing && name[at] == '/'))
                    return false;
            }
        }
        if (n == name.size())
            return false;
        if (c == '?') {
            if (name[n] == '/')
                return false;
            ++p;
        } else if (c == '[') {
            std::size_t end = 0;
            const bool in = inSet(pattern, p + 1, name[n], end);
            if (end == std::string::npos) {
                if (name[n] != '[')
                    return false;
                ++p;
            } else if (!in) {
                return false;
            } else {
                p = end;
            }
        } else {
            const char literal = c == '\\' && p + 1 < pattern.size() ? pattern[++p] : c;
            if (name[n] != literal)
                return false;
            ++p;
        }
        ++n;
    }
    return n == name.size();
}

// The pattern matches name or a folder that holds it.
bool matchesOrHolds(const std::string& pattern, const std::string& name)
{
    if (globMatches(pattern, name))
        return true;
    for (std::size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1))
        if (globMatches(pattern, name.substr(0, at)))
            return true;
    return false;
}

// An exclude takes any part of the name that starts at a component.
bool excluded(const std::string& pattern, const std::string& name)
{
    if (matchesOrHolds(pattern, name))
        return true;
    for (std::size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1))
        if (matchesOrHolds(pattern, name.substr(at + 1)))
            return true;
    return false;
}

}  // namespace

bool globMatches(const std::string& pattern, const std::string& name)
{
    return globFrom(pattern, 0, name, 0);
}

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
        patterns_.push_back(matchingName(pattern));
    for (const std::string& pattern : options.excludes)
        excludes_.push_back(matchingName(pattern));
}

bool Selection::chooses(const std::string& name)
{
    const std::string shown = matchingName(name);
    bool chosen = patterns_.empty();
    for (std::size_t i = 0; i < patterns_.size(); ++i)
        if (matchesOrHolds(patterns_[i], shown)) {
            matched_[i] = true;
            chosen = true;
        }
    if (!chosen)
        return false;
    for (const std::string& pattern : excludes_)
        if (excluded(pattern, shown))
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
