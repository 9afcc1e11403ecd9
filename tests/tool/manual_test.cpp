// The manual page and the completions cover what the tool accepts: every command and every
// option of the tool's own tables, so a new option cannot ship undocumented.
#include "commands/command_table.h"
#include "host_tools.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using zorrt_tool::allCommands;
using zorrt_tool::Command;
using zorrt_tool::globalOptions;
using zorrt_tool::OptionSpec;

// Holds the manual page and the shell completions against the tool's own command and option
// tables, then runs groff and bash for what a text search cannot show. The manual is stripped of
// markup, cut into sections and searched for whole words; the bash script is searched by the
// option list of each case. Tests that start host programs ask hostToolsRun first and skip without
// them. A file that cannot be opened reads as empty text, which the tests turn into failures.
std::string readText(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The roff source as a reader sees it: no font changes, "\-" a plain hyphen.
std::string plainManual()
{
    std::string text = readText(MANUAL_PAGE);
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Without this, an option written \-\-key would not be found as --key. The extra step
        // skips the hyphen already added.
        if (text.compare(at, 2, "\\-") == 0) {
            plain += '-';
            ++at;
        } else if (text.compare(at, 2, "\\f") == 0 && at + 2 < text.size()) {
            // A font change such as \fB is three characters: two are skipped here and one by the
            // loop.
            at += 2;
        } else {
            plain += text[at];
        }
    }
    return plain;
}

// The text from the heading to the next heading of any level.
std::string section(const std::string& manual, const std::string& heading)
{
    // The newline ties the heading to the start of a line, so a mention within a sentence does not
    // count. An empty result means the heading is missing.
    const auto start = manual.find("\n" + heading);
    if (start == std::string::npos)
        return "";
    // ".S" stops at both .SH and .SS, so a section's text ends before its first subsection.
    // Searching from start + 1 keeps the heading from ending itself.
    auto end = manual.find("\n.S", start + 1);
    return manual.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// "--name" as a whole word: "--key-file" must not pass for "--key".
bool mentions(const std::string& text, const std::string& option)
{
    // A rejected match does not end the search: in "--key-file or --key" the first hit is followed
    // by a hyphen, and the second one counts.
    for (auto at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
        const std::size_t after = at + option.size();
        // The end of the text also ends a word, and testing it first keeps text[after] within the
        // text. The cast is needed because isalnum is undefined for negative values, which bytes
        // above 127 can give.
        if (after == text.size() ||
            !(std::isalnum(static_cast<unsigned char>(text[after])) || text[after] == '-'))
            return true;
    }
    return false;
}

std::vector<std::string> spellings(const OptionSpec& option)
{
    std::vector<std::string> names{"--" + option.longName};
    // A null character marks an option without a short form.
    if (option.shortName != '\0')
        names.push_back(std::string("-") + option.shortName);
    return names;
}

TEST(Manual, DocumentsEveryCommandAndOption)
{
    const std::string manual = plainManual();
    ASSERT_FALSE(manual.empty()) << MANUAL_PAGE;
    const std::string global = section(manual, ".SH OPTIONS");
    for (const OptionSpec& option : globalOptions())
        for (const std::string& name : spellings(option))
            EXPECT_TRUE(mentions(global, name)) << name;
    for (const Command* command : allCommands()) {
        // The trailing space ends the command's name, so a longer name with the same beginning
        // does not match. The heading therefore needs a space after the name.
        const std::string own = section(manual, std::string(".SS ") + command->name + " ");
        ASSERT_FALSE(own.empty()) << command->name;
        for (const OptionSpec& option : command->options)
            for (const std::string& name : spellings(option))
                EXPECT_TRUE(mentions(own, name) || mentions(global, name))
                    << command->name << " " << name;
    }
    for (const char* heading :
         {".SH ENVIRONMENT", ".SH EXIT STATUS", ".SH FILES", ".SS Encoded files", ".SS Key files",
          ".SS Password files", ".SH SAFETY OF EXTRACTION", ".SH SIGNALS", ".SH PROGRESS"})
        EXPECT_FALSE(section(manual, heading).empty()) << heading;
    for (const char* variable : {"ZORRT_KEY_FILE", "ZORRT_PASSWORD_FILE"})
        EXPECT_TRUE(mentions(section(manual, ".SH ENVIRONMENT"), variable)) << variable;
    EXPECT_TRUE(mentions(section(manual, ".SH SIGNALS"), "SIGKILL"));
}

TEST(Manual, HasNoRoffMistakes)
{
    if (!tool_test::hostToolsRun())
        GTEST_SKIP() << "groff is a tool of the build machine, not of Windows";
    // -z drops the formatted page and 2>&1 sends the warnings into the pipe, so whatever is read
    // counts as a mistake.
    const std::string command = "groff -man -ww -z '" MANUAL_PAGE "' 2>&1";
    // pclose runs however the test ends, also when an assertion returns early, but not on a null
    // pipe.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    ASSERT_NE(pipe, nullptr);
    std::string warnings;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
        warnings += buffer;
    EXPECT_EQ(warnings, "");
}

// The option list of the command's case in the bash completion.
std::string bashOptionsOf(const std::string& script, const std::string& command)
{
    const std::string opening = command + ") options=\"";
    const auto found = script.find(opening);
    if (found == std::string::npos)
        return "";
    const auto start = found + opening.size();
    // The added spaces let callers search for " --json " and also find the first or last option of
    // the list.
    return " " + script.substr(start, script.find('"', start) - start) + " ";
}

TEST(Completion, OffersEveryCommandAndOption)
{
    const std::string bash = readText(BASH_COMPLETION);
    const std::string zsh = readText(ZSH_COMPLETION);
    // The global options stand in the case for an empty command, whose label is a pair of quotes.
    const std::string globals = bashOptionsOf(bash, "\"\"");
    const auto commands = bash.find("commands=\"");
    ASSERT_NE(commands, std::string::npos);
    for (const OptionSpec& option : globalOptions())
        for (const std::string& name : spellings(option))
            EXPECT_NE(globals.find(" " + name + " "), std::string::npos) << name;
    for (const Command* command : allCommands()) {
        const std::string name = command->name;
        EXPECT_TRUE(mentions(bash.substr(commands, bash.find('\n', commands) - commands), name))
            << name;
        std::string own = bashOptionsOf(bash, name);
        // info and keygen share the label info|keygen. The search for keygen already finds the end
        // of that label, but the one for info does not and needs this second try.
        if (own.empty())
            own = bashOptionsOf(bash, "info|keygen");
        for (const OptionSpec& option : command->options) {
            for (const std::string& spelling : spellings(option))
                EXPECT_NE(own.find(" " + spelling + " "), std::string::npos)
                    << name << " " << spelling;
            // For zsh the long name only has to appear somewhere in the script, not under its
            // command.
            EXPECT_TRUE(mentions(zsh, "--" + option.longName)) << name << " " << option.longName;
        }
    }
}

// Runs the bash completion for a command line whose last word is being completed, with
// bash-completion's helpers reduced to what the script needs.
std::string complete(const std::string& words)
{
    const std::string script =
        "_init_completion() { words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD;"
        " cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; };"
        " _filedir() { COMPREPLY=(FILES$1); };"
        " source '" BASH_COMPLETION "'; COMP_WORDS=(" +
        words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _zorrt; echo \"${COMPREPLY[*]}\"";
    const std::string command = "bash -c '" + [&] {
        std::string quoted;
        // Within single quotes the shell allows no escape, so each quote becomes '\'': close, a
        // literal quote, open again.
        for (char c : script)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted;
    }() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    std::string reply;
    char buffer[256];
    // A pipe that failed to open leaves the reply empty, which matches no case, since each
    // expected text ends with the newline from echo.
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
        reply += buffer;
    return reply;
}

TEST(Completion, CompletesCommandsOptionsValuesAndFiles)
{
    if (!tool_test::hostToolsRun())
        GTEST_SKIP() << "the completion runs in bash, which a Windows build cannot start";
    // A final '' is a word not yet begun. In the second case ja must be taken as the value of
    // --lang, not as the command. A lone newline means nothing is offered, as for the number after
    // --strip-components.
    const std::pair<const char*, const char*> cases[] = {
        {"zorrt ex", "extract\n"},
        {"zorrt --lang ja l", "list\n"},
        {"zorrt extract --v", "--verbose\n"},
        {"zorrt list --j", "--json\n"},
        {"zorrt te", "test\n"},
        {"zorrt extract --st", "--strip-components\n"},
        {"zorrt extract --strip-components ''", "\n"},
        {"zorrt --lang ''", "en ja\n"},
        {"zorrt read - --type ''", "m p auth\n"},
        {"zorrt extract pack.zip -C ''", "FILES-d\n"},
        {"zorrt read ''", "FILES\n"},
    };
    for (const auto& [words, expected] : cases)
        EXPECT_EQ(complete(words), expected) << words;
}

}  // namespace
