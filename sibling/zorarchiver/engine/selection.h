// Which entries an extraction or a listing takes, and the name each is judged under once its
// leading components are stripped: chosen before the judge, so every rule sees that name.
#ifndef ZORARCHIVER_SELECTION_H
#define ZORARCHIVER_SELECTION_H

#include "glob_pattern.h"

#include <zorarchiver.h>

#include <optional>
#include <string>
#include <vector>

namespace zorarchiver {

// The name as patterns see it: without leading "./" and trailing '/'.
std::string matchingName(const std::string& name);

// name with its first count components gone ('/' and '\\' both end one, so "a//b" gives "/b"
// and the judge then refuses it); empty when nothing is left.
std::string strippedName(const std::string& name, unsigned count);

// What a name shown escaped, as listings print it ("a\\x80", "\\n", "\\u202e"), stands for:
// each escape read back as its bytes; in a pattern (quoted) each such byte is quoted, so that
// it matches only itself, and the pattern's own quoting ("\\\\", "\\*") stays.
std::string unescapedShownName(const std::string& shown, bool quoted);

// The stored names that a name given for one entry may mean, the first preferred: the name as
// given, then as a listing shows it, each as patterns see it (see matchingName); none empty.
std::vector<std::string> namesMeantBy(const std::string& given);

class Selection {
public:
    Selection() = default;
    explicit Selection(const ZorArchOptions& options);

    // Whether the entry stored under name is taken; notes the patterns that matched it.
    bool chooses(const std::string& name);
    // The name the entry is judged and written under; none when stripping leaves nothing of it
    // (then it is skipped unsaid, while a stored name that says nothing is the judge's to refuse).
    std::optional<std::string> nameOf(const std::string& name) const;
    // The patterns that have matched no entry, in the order given.
    std::vector<std::string> unmatched() const;

private:
    std::vector<std::string> given_;
    std::vector<GlobPattern> patterns_;
    // Each pattern with its escapes read back (unescapedShownName); none when it has none.
    std::vector<std::optional<GlobPattern>> shownPatterns_;
    std::vector<bool> matched_;
    std::vector<GlobPattern> excludes_;
    std::vector<std::optional<GlobPattern>> shownExcludes_;
    unsigned strip_ = 0;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_SELECTION_H
