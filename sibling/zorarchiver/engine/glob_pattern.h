// A shell pattern on entry names, matched in one pass over the name: the time is the name's length
// times the pattern's, whatever stars the pattern holds and however many components the name has.
#ifndef ZORARCHIVER_GLOB_PATTERN_H
#define ZORARCHIVER_GLOB_PATTERN_H

#include <string>
#include <string_view>
#include <vector>

namespace zorarchiver {

// '*' and '?' never match '/', "**" does, [abc], [a-z] and [!a] are sets (never of '/'), '\\'
// takes the next character as it is, and a '[' that no ']' closes is itself.
class GlobPattern {
public:
    explicit GlobPattern(const std::string& pattern);

    // The pattern matches the whole of name.
    bool matches(std::string_view name) const;
    // It matches name or a folder that holds it.
    bool matchesOrHolds(std::string_view name) const;
    // It matches a part of name that starts and ends at a component's bounds ("*.o" takes
    // "src/a.o", "lib" takes "src/lib/x.c").
    bool matchesAPart(std::string_view name) const;

private:
    struct Step {
        enum class Kind { Literal, AnyButSlash, Set, Star, CrossingStar } kind;
        char literal = 0;
        std::size_t setAt = 0;  // in pattern_, just after '['
    };

    bool run(std::string_view name, bool fromEveryComponent, bool atEveryBound) const;
    bool takes(const Step& step, char c) const;
    void reach(std::vector<char>& states, std::size_t at) const;

    std::string pattern_;
    std::vector<Step> steps_;
};

// Whether the shell pattern matches the whole of name, as GlobPattern::matches.
bool globMatches(const std::string& pattern, const std::string& name);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_GLOB_PATTERN_H
