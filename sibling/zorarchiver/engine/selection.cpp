/*
 * Decides which archive entries a run takes and under what name. The constructor turns the include
 * and exclude patterns into globs, each paired with an optional second glob whose listing escapes
 * are read back into bytes. chooses tests a stored name against both forms and records which
 * include patterns matched, and nameOf then strips the leading components. unmatched reads that
 * record, so it is meaningful only after chooses has seen the entries.
 */
#include "selection.h"

#include "name_components.h"

#include "entry_rules.h"

#include <hex_digit.h>

namespace zorarchiver {
namespace {

using zorcommon::hexDigit;

// The value of count hexadecimal digits at text[at]; -1 when they are not all there.
long hexValue(const std::string& text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return -1;
    long value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return -1;
        // Each digit shifts the earlier ones up by four bits: "2f" gives 2, then 2 * 16 + 15 = 47.
        value = value << 4 | digit;
    }
    return value;
}

// Encodes a code point as one, two or three bytes. Three are enough because readEscape reads four
// hexadecimal digits, so the point is at most 0xFFFF; 0x202E becomes E2 80 AE.
std::string utf8Of(long point)
{
    std::string out;
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | point >> 6);
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | point >> 12);
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

// The bytes that the escape of printableName at text[at] (a backslash) stands for, and the
// length of the escape; 0 when none starts there.
std::size_t readEscape(const std::string& text, std::size_t at, std::string& bytes)
{
    if (at + 1 >= text.size())
        return 0;
    const long byte = text[at + 1] == 'x' ? hexValue(text, at + 2, 2) : -1;
    const long point = text[at + 1] == 'u' ? hexValue(text, at + 2, 4) : -1;
    switch (text[at + 1]) {
    case 'n': bytes = "\n"; return 2;
    case 'r': bytes = "\r"; return 2;
    case 't': bytes = "\t"; return 2;
    case 'x':
        if (byte < 0)
            return 0;
        bytes.assign(1, static_cast<char>(byte));
        return 4;
    case 'u':
        if (point < 0)
            return 0;
        bytes = utf8Of(point);
        return 6;
    default: return 0;
    }
}

// pattern with its escapes read back; none when it holds none, so no second match is tried.
std::optional<GlobPattern> shownPattern(const std::string& pattern)
{
    const std::string read = unescapedShownName(pattern, true);
    if (read == pattern)
        return std::nullopt;
    return GlobPattern(read);
}

// Matching the name's bytes, or the pattern as the user copied it from a listing.
bool patternTakes(const GlobPattern& pattern, const std::optional<GlobPattern>& shown,
                  const std::string& name, bool (GlobPattern::*matches)(std::string_view) const)
{
    return (pattern.*matches)(name) || (shown && ((*shown).*matches)(name));
}

}  // namespace

std::string unescapedShownName(const std::string& shown, bool quoted)
{
    std::string out;
    for (std::size_t at = 0; at < shown.size();) {
        std::string bytes;
        const std::size_t length = shown[at] == '\\' ? readEscape(shown, at, bytes) : 0;
        if (length != 0) {
            for (const char c : bytes) {
                // Quoting byte by byte keeps an unescaped byte from acting as a wildcard: "\x2a"
                // becomes a quoted '*', which matches a literal star only.
                if (quoted)
                    out += '\\';
                out += c;
            }
            at += length;
            continue;
        }
        // A character the pattern quotes never starts an escape.
        const std::size_t copied = quoted && shown[at] == '\\' && at + 1 < shown.size() ? 2 : 1;
        // In a pattern a backslash that starts no escape is copied together with the character
        // after it. Two backslashes and an 'n' therefore stay as they are, and the second
        // backslash is not read as the start of a newline escape.
        out.append(shown, at, copied);
        at += copied;
    }
    return out;
}

std::vector<std::string> namesMeantBy(const std::string& given)
{
    std::vector<std::string> names;
    for (const std::string& name : {given, unescapedShownName(given, false)}) {
        const std::string meant = matchingName(name);
        // Without escapes both readings are equal, so the second is dropped and the result holds
        // one name.
        if (!meant.empty() && (names.empty() || names[0] != meant))
            names.push_back(meant);
    }
    return names;
}

std::string matchingName(const std::string& name)
{
    std::size_t begin = 0;
    // begin grows only past characters that were there, so it never exceeds the size, which
    // compare would answer with an exception. Slashes after "./" go too: ".//a" gives "a".
    while (name.compare(begin, 2, "./") == 0) {
        begin += 2;
        while (begin < name.size() && name[begin] == '/')
            ++begin;
    }
    std::size_t end = name.size();
    // Stopping at begin keeps the length from wrapping below zero; a name of slashes alone gives
    // an empty string.
    while (end > begin && name[end - 1] == '/')
        --end;
    return name.substr(begin, end - begin);
}

std::string strippedName(const std::string& name, unsigned count)
{
    std::size_t at = 0;
    for (unsigned stripped = 0; stripped < count; ++stripped) {
        while (at < name.size() && !isStoredSeparator(name[at]))
            ++at;
        if (at == name.size())
            return std::string();
        ++at;
    }
    // at may equal the size here, which substr accepts: "top/" with a count of 1 gives an empty
    // string.
    return name.substr(at);
}

Selection::Selection(const ZorArchOptions& options)
    : given_(options.patterns),
      matched_(options.patterns.size(), false),
      strip_(options.stripComponents)
{
    // The pattern vectors are filled in step, so one index serves given_, patterns_,
    // shownPatterns_ and matched_. given_ keeps the user's own spelling for unmatched to report.
    for (const std::string& pattern : options.patterns) {
        const std::string matched = matchingName(pattern);
        patterns_.emplace_back(matched);
        shownPatterns_.push_back(shownPattern(matched));
    }
    for (const std::string& pattern : options.excludes) {
        const std::string matched = matchingName(pattern);
        excludes_.emplace_back(matched);
        shownExcludes_.push_back(shownPattern(matched));
    }
}

bool Selection::chooses(const std::string& name)
{
    const std::string shown = matchingName(name);
    bool chosen = patterns_.empty();
    // The loop does not stop at the first match, since every pattern that fits must be marked or
    // unmatched would report it. The mark is set before the excludes are tried, so a pattern whose
    // entries are all excluded still counts as matched.
    for (std::size_t i = 0; i < patterns_.size(); ++i)
        if (patternTakes(patterns_[i], shownPatterns_[i], shown, &GlobPattern::matchesOrHolds)) {
            matched_[i] = true;
            chosen = true;
        }
    if (!chosen)
        return false;
    for (std::size_t i = 0; i < excludes_.size(); ++i)
        if (patternTakes(excludes_[i], shownExcludes_[i], shown, &GlobPattern::matchesAPart))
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
