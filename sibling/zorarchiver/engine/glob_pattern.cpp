#include "glob_pattern.h"

namespace zorarchiver {
namespace {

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

}  // namespace

GlobPattern::GlobPattern(const std::string& pattern) : pattern_(pattern)
{
    typedef Step::Kind Kind;
    for (std::size_t p = 0; p < pattern_.size();) {
        const char c = pattern_[p];
        Step step{Kind::Literal};
        if (c == '*') {
            const bool crossing = p + 1 < pattern_.size() && pattern_[p + 1] == '*';
            while (p < pattern_.size() && pattern_[p] == '*')
                ++p;
            step.kind = crossing ? Kind::CrossingStar : Kind::Star;
            steps_.push_back(step);
            continue;
        }
        std::size_t end = 0;
        if (c == '?') {
            step.kind = Kind::AnyButSlash;
        } else if (c == '[' && (inSet(pattern_, p + 1, 'x', end), end != std::string::npos)) {
            step.kind = Kind::Set;
            step.setAt = p + 1;
            steps_.push_back(step);
            p = end;
            continue;
        } else {
            step.literal = c == '\\' && p + 1 < pattern_.size() ? pattern_[++p] : c;
        }
        steps_.push_back(step);
        ++p;
    }
}

bool GlobPattern::takes(const Step& step, char c) const
{
    typedef Step::Kind Kind;
    std::size_t end = 0;
    switch (step.kind) {
    case Kind::Literal: return c == step.literal;
    case Kind::AnyButSlash:
    case Kind::Star: return c != '/';
    case Kind::Set: return inSet(pattern_, step.setAt, c, end);
    case Kind::CrossingStar: return true;
    }
    return false;
}

// Marks the state at, and every state a run of stars lets it reach without a character.
void GlobPattern::reach(std::vector<char>& states, std::size_t at) const
{
    for (;; ++at) {
        states[at] = 1;
        if (at == steps_.size() ||
            (steps_[at].kind != Step::Kind::Star && steps_[at].kind != Step::Kind::CrossingStar))
            return;
    }
}

// Every state is a step of the pattern, so the name is read once, each character against the
// steps reached so far. fromEveryComponent: a match may start after any '/'; atEveryBound: it
// may end before any '/'.
bool GlobPattern::run(std::string_view name, bool fromEveryComponent, bool atEveryBound) const
{
    const std::size_t done = steps_.size();
    std::vector<char> states(done + 1, 0);
    std::vector<char> next(done + 1, 0);
    for (std::size_t n = 0;; ++n) {
        if (n == 0 || (fromEveryComponent && name[n - 1] == '/'))
            reach(states, 0);
        const bool bound = n == name.size() || (atEveryBound && name[n] == '/');
        if (bound && states[done])
            return true;
        if (n == name.size())
            return false;
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (std::size_t at = 0; at < done; ++at) {
            if (!states[at] || !takes(steps_[at], name[n]))
                continue;
            const Step::Kind kind = steps_[at].kind;
            reach(next, kind == Step::Kind::Star || kind == Step::Kind::CrossingStar ? at : at + 1);
            any = true;
        }
        states.swap(next);
        if (!any && !fromEveryComponent)
            return false;
    }
}

bool GlobPattern::matches(std::string_view name) const { return run(name, false, false); }

bool GlobPattern::matchesOrHolds(std::string_view name) const { return run(name, false, true); }

bool GlobPattern::matchesAPart(std::string_view name) const { return run(name, true, true); }

bool globMatches(const std::string& pattern, const std::string& name)
{
    return GlobPattern(pattern).matches(name);
}

}  // namespace zorarchiver
