#include "arguments.h"

#include "shown_name.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace zorrt_tool {
namespace {

const OptionSpec* findLong(const std::vector<OptionSpec>& known, const std::string& name)
{
    for (const auto& option : known)
        if (option.longName == name)
            return &option;
    return nullptr;
}

const OptionSpec* findShort(const std::vector<OptionSpec>& known, char name)
{
    for (const auto& option : known)
        if (option.shortName != '\0' && option.shortName == name)
            return &option;
    return nullptr;
}

class Parser {
public:
    Parser(const std::vector<std::string>& args, const std::vector<OptionSpec>& known)
        : args_(args), known_(known)
    {
    }

    ParsedArguments run()
    {
        bool optionsEnded = false;
        for (index_ = 0; index_ < args_.size(); ++index_) {
            const std::string& arg = args_[index_];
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
        const auto equals = body.find('=');
        const std::string name = body.substr(0, equals);
        const OptionSpec* option = findLong(known_, name);
        if (option == nullptr)
            throw UsageError("unknown option " + quotedName("--" + name));
        if (!option->takesValue) {
            if (equals != std::string::npos)
                throw UsageError("option " + quotedName("--" + name) + " takes no value");
            result_.set(name, "");
        } else if (equals != std::string::npos) {
            result_.set(name, body.substr(equals + 1));
        } else {
            result_.set(name, nextValue("--" + name));
        }
    }

    // "-vC dir" and "-Cdir" both work, as in getopt.
    void takeShorts(const std::string& letters)
    {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const OptionSpec* option = findShort(known_, letters[i]);
            if (option == nullptr)
                throw UsageError("unknown option " + quotedName(std::string("-") + letters[i]));
            if (!option->takesValue) {
                result_.set(option->longName, "");
                continue;
            }
            const std::string rest = letters.substr(i + 1);
            result_.set(option->longName,
                        rest.empty() ? nextValue(std::string("-") + letters[i]) : rest);
            return;
        }
    }

    std::string nextValue(const std::string& shown)
    {
        if (index_ + 1 >= args_.size())
            throw UsageError("option " + quotedName(shown) + " needs a value");
        return args_[++index_];
    }

    const std::vector<std::string>& args_;
    const std::vector<OptionSpec>& known_;
    std::size_t index_ = 0;
    ParsedArguments result_;
};

}  // namespace

std::string ParsedArguments::value(const std::string& longName, const std::string& fallback) const
{
    const auto found = options_.find(longName);
    return found != options_.end() ? found->second : fallback;
}

std::vector<std::string> ParsedArguments::values(const std::string& longName) const
{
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
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || *end != '\0' ||
        errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw UsageError("option " + quotedName(name) + " needs a whole number, not " +
                         quotedName(text));
    return static_cast<int>(value);
}

}  // namespace zorrt_tool
