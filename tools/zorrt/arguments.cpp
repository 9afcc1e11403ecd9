/*
 * Turns the words of a command line into a ParsedArguments, driven by a command's table of
 * OptionSpec. Parser walks the words once and sorts each into operand, end marker, long option or
 * group of short ones; options are stored under their long name however they were typed. Lookups
 * then check the name against the table's names before they read the stored values. The same table
 * gives the help text and the suggestions for a misspelt option, which rest on the edit distance
 * between names.
 */
#include "arguments.h"

#include "shown_name.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace zorrt_tool {
namespace {

// The result points into known, so it is valid only while that vector is unchanged; null when no
// option matches.
const OptionSpec* findLong(const std::vector<OptionSpec>& known, const std::string& name)
{
    for (const auto& option : known)
        if (option.longName == name)
            return &option;
    return nullptr;
}

const OptionSpec* findShort(const std::vector<OptionSpec>& known, char name)
{
    // '\0' marks an option without a short form, so it must not match even when '\0' is asked for.
    for (const auto& option : known)
        if (option.shortName != '\0' && option.shortName == name)
            return &option;
    return nullptr;
}

std::string unknownOption(const std::string& name, const std::vector<OptionSpec>& known)
{
    std::vector<std::string> names;
    for (const auto& option : known)
        names.push_back(option.longName);
    // Empty when no name is close enough, and the message then ends without a suggestion.
    const std::string closest = closestName(name, names);
    return "unknown option " + quotedName("--" + name) +
           (closest.empty() ? "" : "; did you mean " + quotedName("--" + closest) + "?");
}

// Levenshtein's distance, one row at a time.
std::size_t editDistance(const std::string& from, const std::string& to)
{
    // After pass i, row[j] is the number of edits from the first i letters of from to the first j
    // of to. It starts as the cost of inserting j letters into an empty string.
    std::vector<std::size_t> row(to.size() + 1);
    for (std::size_t j = 0; j <= to.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        // Keeps the previous row's value at j - 1, which the loop overwrites before it is needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const std::size_t above = row[j];
            // The cheapest of deleting a letter, inserting one, or replacing one, which is free
            // when the letters agree. From "lst" to "list" the result is 1, a single insertion.
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[to.size()];
}

// The left column of --help: "-C, --directory DEST".
std::string leftColumn(const OptionSpec& option)
{
    std::string text = option.shortName != '\0' ? std::string("-") + option.shortName + ", " : "";
    text += "--" + option.longName;
    if (option.takesValue && !option.valueName.empty())
        text += " " + option.valueName;
    return text;
}

// Lives for one parse. index_ is shared between run and nextValue, so that an option can consume
// the word after it.
class Parser {
public:
    Parser(const std::vector<std::string>& args, const std::vector<OptionSpec>& known)
        : args_(args), known_(known), result_(known)
    {
    }

    ParsedArguments run()
    {
        bool optionsEnded = false;
        for (index_ = 0; index_ < args_.size(); ++index_) {
            const std::string& arg = args_[index_];
            // After "--" every word is an operand, even one that starts with a dash. The empty
            // test comes before arg[0] is looked at.
            if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-')
                result_.addOperand(arg);
            else if (arg == "--")
                optionsEnded = true;
            else if (arg.compare(0, 2, "--") == 0)
                takeLong(arg.substr(2));
            else
                takeShorts(arg.substr(1));
        }
        return result_;
    }

private:
    void takeLong(const std::string& body)
    {
        // Only the first '=' splits: "--output=a=b" gives the value "a=b". Without one, substr
        // takes the whole body as the name.
        const auto equals = body.find('=');
        const std::string name = body.substr(0, equals);
        const OptionSpec* option = findLong(known_, name);
        if (option == nullptr)
            throw UsageError(unknownOption(name, known_));
        if (!option->takesValue) {
            if (equals != std::string::npos)
                throw UsageError("option " + quotedName("--" + name) + " takes no value");
            // A flag is stored with an empty value; has tells that it was given.
            result_.set(name, "");
        } else if (equals != std::string::npos) {
            // "--output=" counts as given, with an empty value, and does not take the next word.
            result_.set(name, body.substr(equals + 1));
        } else {
            result_.set(name, nextValue("--" + name));
        }
    }

    // "-vC dir" and "-Cdir" both work, as in getopt.
    void takeShorts(const std::string& letters)
    {
        // Flags may be grouped, but the first letter that takes a value ends the group, because
        // the rest of the word is its value.
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const OptionSpec* option = findShort(known_, letters[i]);
            if (option == nullptr)
                throw UsageError("unknown option " + quotedName(std::string("-") + letters[i]));
            if (!option->takesValue) {
                result_.set(option->longName, "");
                continue;
            }
            // No '=' is split off here: "-C=dir" gives the value "=dir".
            const std::string rest = letters.substr(i + 1);
            result_.set(option->longName,
                        rest.empty() ? nextValue(std::string("-") + letters[i]) : rest);
            return;
        }
    }

    std::string nextValue(const std::string& shown)
    {
        // The next word is taken whatever it looks like, even "--" or another option. Moving
        // index_ keeps run from reading it again as a word of its own.
        if (index_ + 1 >= args_.size())
            throw UsageError("option " + quotedName(shown) + " needs a value");
        return args_[++index_];
    }

    // References, not copies: the caller's vectors must outlive the parser.
    const std::vector<std::string>& args_;
    const std::vector<OptionSpec>& known_;
    std::size_t index_ = 0;
    ParsedArguments result_;
};

}  // namespace

std::string optionsHelp(const std::vector<OptionSpec>& options)
{
    // The widest left column sets the width for all rows, so the help texts line up.
    std::size_t width = 0;
    for (const auto& option : options)
        width = std::max(width, leftColumn(option).size());
    // Two spaces before the left column and three after it, as in the rows below; continuation
    // lines start under the help text.
    const std::string indent(2 + width + 3, ' ');
    std::string text = "Options:\n";
    for (const auto& option : options) {
        std::string left = leftColumn(option);
        left.resize(width, ' ');
        text += "  " + left + "   ";
        for (const char c : option.help)
            text += c == '\n' ? "\n" + indent : std::string(1, c);
        text += "\n";
    }
    return text;
}

std::string closestName(const std::string& name, const std::vector<std::string>& known)
{
    // A slip is a letter or two, more in a long name; anything further is another word.
    const std::size_t limit = std::max<std::size_t>(2, name.size() / 3);
    std::string closest;
    // One above the limit, so that the strict comparison below accepts a distance equal to the
    // limit. A name of 12 letters allows 4 edits, one of 5 letters allows 2. On a tie the earlier
    // candidate stays.
    std::size_t best = limit + 1;
    for (const auto& candidate : known) {
        const std::size_t distance = editDistance(name, candidate);
        if (distance < best) {
            best = distance;
            closest = candidate;
        }
    }
    return closest;
}

ParsedArguments::ParsedArguments(const std::vector<OptionSpec>& known)
{
    // Only the long names are copied, so the object does not depend on the table's lifetime.
    for (const auto& option : known)
        known_.push_back(option.longName);
}

bool ParsedArguments::accepts(const std::string& longName) const
{
    return std::find(known_.begin(), known_.end(), longName) != known_.end();
}

void ParsedArguments::expectKnown(const std::string& longName) const
{
    if (!accepts(longName))
        throw std::logic_error("the option '--" + longName +
                               "' is looked up but is not in the command's table");
}

bool ParsedArguments::has(const std::string& longName) const
{
    // Checked before the lookup, so a wrong name throws whether or not the user gave any options.
    expectKnown(longName);
    return options_.count(longName) != 0;
}

std::string ParsedArguments::value(const std::string& longName, const std::string& fallback) const
{
    expectKnown(longName);
    const auto found = options_.find(longName);
    // The fallback stands in only for an option that was not given; one given with an empty value
    // returns "".
    return found != options_.end() ? found->second : fallback;
}

std::vector<std::string> ParsedArguments::values(const std::string& longName) const
{
    expectKnown(longName);
    const auto found = all_.find(longName);
    return found != all_.end() ? found->second : std::vector<std::string>();
}

ParsedArguments parseArguments(const std::vector<std::string>& args,
                               const std::vector<OptionSpec>& known)
{
    return Parser(args, known).run();
}

int parseInteger(const std::string& text, const std::string& name)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol skips leading spaces and stops at the first odd character, so both are checked: " 5"
    // and "5x" fail. The INT range test matters where long is wider than int.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || *end != '\0' ||
        errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw UsageError("option " + quotedName(name) + " needs a whole number, not " +
                         quotedName(text));
    return static_cast<int>(value);
}

}  // namespace zorrt_tool
