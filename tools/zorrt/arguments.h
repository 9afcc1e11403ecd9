// Command-line parsing: GNU-style options (anywhere among the operands, "--" ends them).
#ifndef ZORRT_TOOL_ARGUMENTS_H
#define ZORRT_TOOL_ARGUMENTS_H

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorrt_tool {

// A mistake in the command line; the tool answers it with exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an argument is: text (a pattern, a number, an entry's name), the name of a file or folder
// that the libraries open, or a destination folder, which is made when missing. Names reach the
// libraries in the narrow form they take (on Windows, the ANSI code page's).
enum class ArgumentKind { Text, Name, Destination };

struct OptionSpec {
    std::string longName;   // without the leading "--"
    char shortName = '\0';  // '\0' when there is none
    bool takesValue = false;
    std::string valueName;  // how --help names the value ("DEST"); only with takesValue
    std::string help;       // the text of --help; a line feed starts a continuation line
    ArgumentKind kind = ArgumentKind::Text;  // what the value is; only with takesValue
};

// The options block of a command's --help, laid out from its table.
std::string optionsHelp(const std::vector<OptionSpec>& options);

// The known name closest to name, when one is close enough to be a likely slip; "" otherwise.
std::string closestName(const std::string& name, const std::vector<std::string>& known);

// What the command line gave. A lookup of a name that is not in the command's table is a
// mistake of the program, not of the user: it throws std::logic_error, so that a misspelt name
// fails every test that runs the command instead of reading as "not given".
class ParsedArguments {
public:
    ParsedArguments() = default;
    explicit ParsedArguments(const std::vector<OptionSpec>& known);

    bool has(const std::string& longName) const;
    // The option's value, or fallback when it was not given.
    std::string value(const std::string& longName, const std::string& fallback = "") const;
    // Every value of an option that may be repeated, in the order given.
    std::vector<std::string> values(const std::string& longName) const;
    const std::vector<std::string>& operands() const { return operands_; }
    // Whether the command's table has the option: for code that several commands share.
    bool accepts(const std::string& longName) const;

    void set(const std::string& longName, const std::string& value)
    {
        options_[longName] = value;
        all_[longName].push_back(value);
    }
    void addOperand(const std::string& operand) { operands_.push_back(operand); }

private:
    void expectKnown(const std::string& longName) const;

    std::vector<std::string> known_;
    std::map<std::string, std::string> options_;  // a repeated option keeps its last value
    std::map<std::string, std::vector<std::string>> all_;
    std::vector<std::string> operands_;
};

// Throws UsageError for an unknown option or a missing value. "-" is an operand.
ParsedArguments parseArguments(const std::vector<std::string>& args,
                               const std::vector<OptionSpec>& known);

// Parses a whole decimal number (optional sign) for option name; throws UsageError otherwise.
int parseInteger(const std::string& text, const std::string& name);

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_ARGUMENTS_H
