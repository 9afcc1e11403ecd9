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

struct OptionSpec {
    std::string longName;   // without the leading "--"
    char shortName = '\0';  // '\0' when there is none
    bool takesValue = false;
};

class ParsedArguments {
public:
    bool has(const std::string& longName) const { return options_.count(longName) != 0; }
    // The option's value, or fallback when it was not given.
    std::string value(const std::string& longName, const std::string& fallback = "") const;
    // Every value of an option that may be repeated, in the order given.
    std::vector<std::string> values(const std::string& longName) const;
    const std::vector<std::string>& operands() const { return operands_; }

    void set(const std::string& longName, const std::string& value)
    {
        options_[longName] = value;
        all_[longName].push_back(value);
    }
    void addOperand(const std::string& operand) { operands_.push_back(operand); }

private:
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
