// The option tables as the program uses them: a lookup outside a command's table fails loudly,
// --help's options block is laid out from the table, and a slip gets a likely name.
#include "arguments.h"
#include "commands/command_help.h"
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using zorrt_tool::allCommands;
using zorrt_tool::closestName;
using zorrt_tool::Command;
using zorrt_tool::optionsHelp;
using zorrt_tool::OptionSpec;
using zorrt_tool::parseArguments;

const std::vector<OptionSpec> kTable{
    {"quiet", 'q', false, "", "no progress line"},
    {"directory", 'C', true, "DEST", "extract into DEST\nmade when missing"},
};

TEST(OptionLookup, ANameOutsideTheTableIsAProgrammingError)
{
    const auto arguments = parseArguments({"-q", "-C", "out", "file"}, kTable);
    EXPECT_TRUE(arguments.has("quiet"));
    EXPECT_EQ(arguments.value("directory"), "out");
    EXPECT_TRUE(arguments.accepts("directory"));
    EXPECT_FALSE(arguments.accepts("quite"));
    EXPECT_THROW(arguments.has("quite"), std::logic_error);
    EXPECT_THROW(arguments.value("directroy"), std::logic_error);
    EXPECT_THROW(arguments.values("exclude"), std::logic_error);
    // Known but not given still reads as not given.
    const auto none = parseArguments({"file"}, kTable);
    EXPECT_FALSE(none.has("quiet"));
    EXPECT_EQ(none.value("directory", "fallback"), "fallback");
}

TEST(OptionsHelp, AlignsEveryLineAfterTheWidestName)
{
    EXPECT_EQ(optionsHelp(kTable),
              "Options:\n"
              "  -q, --quiet            no progress line\n"
              "  -C, --directory DEST   extract into DEST\n"
              "                         made when missing\n");
}

// Every option of every command is in its --help, with its text, so a new row cannot ship
// without a line and a line cannot outlive its row.
TEST(OptionsHelp, EachCommandShowsItsWholeTable)
{
    for (const Command* command : allCommands()) {
        const std::string help = helpOf(*command);
        const auto block = help.find("\nOptions:\n");
        ASSERT_NE(block, std::string::npos) << command->name;
        EXPECT_EQ(help.substr(block + 1), optionsHelp(command->options)) << command->name;
        for (const OptionSpec& option : command->options) {
            EXPECT_FALSE(option.help.empty()) << command->name << " --" << option.longName;
            EXPECT_EQ(option.takesValue, !option.valueName.empty())
                << command->name << " --" << option.longName;
        }
    }
}

// A row's setup reads options: the key file for a key, -q for a progress line.
TEST(CommandRows, AskOnlyForSetupTheirOptionsCanSteer)
{
    for (const Command* command : allCommands()) {
        const auto has = [command](const std::string& name) {
            for (const OptionSpec& option : command->options)
                if (option.longName == name)
                    return true;
            return false;
        };
        if (command->needs.key != zorrt_tool::KeyUse::None) {
            EXPECT_TRUE(has("key-file")) << command->name;
        }
        if (command->needs.progress != nullptr) {
            EXPECT_TRUE(has("quiet")) << command->name;
        }
        EXPECT_NE(command->check, nullptr) << command->name;
        EXPECT_NE(command->run, nullptr) << command->name;
    }
}

TEST(ClosestName, OffersOnlyALikelySlip)
{
    const std::vector<std::string> commands{"info", "read",   "extract", "list",
                                            "test", "encode", "keygen"};
    const std::pair<std::string, std::string> cases[] = {
        {"extrct", "extract"}, {"exract", "extract"}, {"lsit", "list"},   {"raed", "read"},
        {"keygne", "keygen"},  {"encdoe", "encode"},  {"frobnicate", ""}, {"x", ""},
        {"unzip", ""},
    };
    for (const auto& [typed, offered] : cases)
        EXPECT_EQ(closestName(typed, commands), offered) << typed;
}

}  // namespace
