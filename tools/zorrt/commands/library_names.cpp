/*
 * Turns a typed command line into the one the libraries get. spellNames walks the operands, then
 * the options in the order of the command's rows, and passes names through a Speller, which
 * converts them and records each result beside its typed form. The first name that cannot be
 * converted ends the walk.
 */
#include "library_names.h"

#include "../console.h"
#include "../platform/command_line.h"

namespace zorrt_tool {
namespace {

class Speller {
public:
    Speller(std::vector<PassedName>& names, Console& console) : names_(names), console_(console) {}

    // The name for the libraries; false after a message when there is none.
    bool spell(const std::string& typed, ArgumentKind kind, std::string& given)
    {
        // Stays as typed for Text and for '-'; otherwise libraryName supplies the name.
        given = typed;
        std::string problem;
        if (kind != ArgumentKind::Text && typed != "-" &&
            !platform::libraryName(typed, kind == ArgumentKind::Destination, given, problem)) {
            console_.error(problem);
            return false;
        }
        names_.push_back({given, typed});
        return true;
    }

private:
    std::vector<PassedName>& names_;
    Console& console_;
};

}  // namespace

bool spellNames(const Command& command, const ParsedArguments& typed, ParsedArguments& spelled,
                std::vector<PassedName>& names, Console& console)
{
    Speller speller(names, console);
    // Starts empty and is filled as the walk goes, so spelled must not be the same object as
    // typed, and it is incomplete after a false return.
    spelled = ParsedArguments(command.options);
    std::string given;
    const std::vector<std::string>& operands = typed.operands();
    for (std::size_t i = 0; i < operands.size(); ++i) {
        const ArgumentKind kind =
            i < command.nameOperands ? ArgumentKind::Name : ArgumentKind::Text;
        if (!speller.spell(operands[i], kind, given))
            return false;
        spelled.addOperand(given);
    }
    for (const OptionSpec& option : command.options) {
        if (!typed.has(option.longName))
            continue;
        if (!option.takesValue) {
            spelled.set(option.longName, typed.value(option.longName));
            continue;
        }
        // An option may carry several values, each set in turn. A Text value skips the Speller and
        // so is not recorded in names, unlike a Text operand.
        for (const std::string& value : typed.values(option.longName)) {
            if (option.kind != ArgumentKind::Text && !speller.spell(value, option.kind, given))
                return false;
            spelled.set(option.longName, option.kind != ArgumentKind::Text ? given : value);
        }
    }
    return true;
}

}  // namespace zorrt_tool
