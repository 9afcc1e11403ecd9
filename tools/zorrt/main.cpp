// zorrt: the command-line tool over the zorrt library.
#include "arguments.h"
#include "commands/command.h"
#include "commands/command_help.h"
#include "commands/command_table.h"
#include "commands/library_names.h"
#include "console.h"
#include "interrupt_cleanup.h"
#include "platform/command_line.h"
#include "platform/help_text.h"
#include "shown_name.h"
#include "version.h"

#include <libvq.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zorrt_tool {
namespace {

// The match is exact and case-sensitive. Null means no such command, which runTool turns into a
// usage error.
const Command* findCommand(const std::string& name)
{
    for (const Command* command : allCommands())
        if (name == command->name)
            return command;
    return nullptr;
}

// Builds the message only; the caller throws it. When closestName comes back empty, the message
// ends after the quoted name, without a suggestion.
std::string unknownCommand(const std::string& name)
{
    std::vector<std::string> names;
    for (const Command* command : allCommands())
        names.push_back(command->name);
    const std::string closest = closestName(name, names);
    return "unknown command " + quotedName(name) +
           (closest.empty() ? "" : "; did you mean " + quotedName(closest) + "?");
}

std::string overview()
{
    std::string text =
        "Usage: zorrt [--lang en|ja] COMMAND [ARGUMENTS...]\n"
        "       zorrt --help | --version\n"
        "\n"
        "Reads, decodes and extracts Zor archives and encoded files.\n"
        "\n"
        "Commands:\n";
    for (const Command* command : allCommands()) {
        std::string name = command->name;
        // Pads the name so that the summaries line up: "extract" gets three spaces, "read" six. A
        // name longer than ten characters would be cut here, so a longer command name needs a
        // wider column.
        name.resize(10, ' ');
        text += "  " + name + command->summary + "\n";
    }
    text += "\n" + optionsHelp(globalOptions()) +
            "\n"
            "Data goes to standard output, diagnostics to standard error. Japanese messages are\n"
            "converted to UTF-8 when the terminal's character set is UTF-8.\n"
            "\n"
            "Environment:\n"
            "  ZORRT_KEY_FILE        key file used when --key-file is not given\n"
            "  ZORRT_PASSWORD_FILE   password file of extract and test, when\n"
            "                        --password-file is not given\n"
            "\n"
            "Exit status: 0 success, 1 the operation failed, 2 a usage error.\n"
            "\n";
    text += help_text::interrupts();
    text += help_text::furtherReading();
    return text;
}

// Runs once for the options before the command and again for those after it. Without --lang it
// returns early and leaves the earlier choice standing, so a value given after the command wins
// over one given before it.
void chooseLanguage(const ParsedArguments& arguments)
{
    if (!arguments.has("lang"))
        return;
    const std::string language = arguments.value("lang");
    if (language != "en" && language != "ja")
        throw UsageError("option '--lang' takes en or ja, not " + quotedName(language));
    vqSetLanguage(language.c_str());
}

void printUsageError(const UsageError& error, const Command* command)
{
    // With a null command both inserts are empty and the hint reads 'zorrt --help'; with the read
    // command it is 'zorrt read --help'.
    std::fprintf(stderr, "zorrt: %s\nTry 'zorrt%s%s --help' for more information.\n", error.what(),
                 command != nullptr ? " " : "", command != nullptr ? command->name : "");
}

// Takes a command through its stages in a fixed order: parse, help, language, needs, check,
// spelling of names, preparation, run. A stage that returns false ends in kFailure, while a
// UsageError passes through to runTool.
int runCommand(const Command& command, const std::vector<std::string>& args, Console& console)
{
    const ParsedArguments typed = parseArguments(args, command.options);
    // Answered before the needs are parsed and checked, so help does not depend on the command's
    // other arguments being complete.
    if (typed.has("help")) {
        std::fputs(helpOf(command).c_str(), stdout);
        return kSuccess;
    }
    chooseLanguage(typed);
    // Filled in two steps: parseNeeds works from the arguments as typed, prepare from those
    // spellNames produced.
    Setup setup;
    parseNeeds(command.needs, typed, setup);
    if (!command.check(typed, console))
        return kFailure;
    // After the check, so that a usage error makes no destination.
    ParsedArguments arguments;
    std::vector<PassedName> names;
    if (!spellNames(command, typed, arguments, names, console))
        return kFailure;
    // Has to come before the next call, which moves the list away and leaves names without usable
    // contents.
    console.escapeInLibraryTexts(names);
    rememberTypedNames(std::move(names));
    if (!prepare(command.needs, arguments, setup, console))
        return kFailure;
    return command.run(arguments, setup, console);
}

// Whether arg is an option before COMMAND that takes the next argument as its value.
bool takesNextAsValue(const std::string& arg)
{
    // Only the separate form matches: "--lang" claims the next argument, while "--lang=ja" equals
    // neither spelling and counts as a single argument.
    for (const OptionSpec& option : globalOptions())
        if (option.takesValue &&
            (arg == "--" + option.longName ||
             (option.shortName != '\0' && arg == std::string("-") + option.shortName)))
            return true;
    return false;
}

// Where the options before the command (--help, --version and --lang) end.
std::size_t endOfLeadingOptions(const std::vector<std::string>& args)
{
    // For "--lang ja read x" the index goes from 0 to 2 and stops at "read". A lone "-" and "--"
    // end the loop too, and "--" itself is not counted.
    std::size_t first = 0;
    while (first < args.size() && args[first].size() > 1 && args[first][0] == '-' &&
           args[first] != "--")
        first += takesNextAsValue(args[first]) ? 2 : 1;
    // A value-taking option in last place steps past the end: "--lang" alone gives 2 for one
    // argument. The clamp keeps the iterators built from this index in range.
    return std::min(first, args.size());
}

// --help and --version before a command only print: they need no temporary file, so neither
// the private folder nor the interrupt watcher, which are most of their start-up.
bool onlyPrintsText(const std::vector<std::string>& args)
{
    // Looks no further than the leading options, so "zorrt read --help" still gets the interrupt
    // cleanup.
    const auto end = args.begin() + static_cast<long>(endOfLeadingOptions(args));
    return std::any_of(args.begin(), end, [](const std::string& arg) {
        return arg == "--help" || arg == "-h" || arg == "--version";
    });
}

// Splits the arguments into leading options, command name and the rest, then dispatches. Usage
// errors thrown before the command is known go on to main, which prints the general hint.
int runTool(const std::vector<std::string>& args, Console& console)
{
    std::size_t first = endOfLeadingOptions(args);
    if (first < args.size() && args[first] == "--")
        ++first;  // "zorrt -- read ..."
    // A "--" just skipped is part of this range. For "zorrt -- read x", leading holds "--" and
    // rest holds "x".
    std::vector<std::string> leading(args.begin(), args.begin() + static_cast<long>(first));
    const ParsedArguments global = parseArguments(leading, globalOptions());
    // Help and version are answered before the missing-command test and the language check, so
    // neither can stop them. Help wins when both are given.
    if (global.has("help")) {
        std::fputs(overview().c_str(), stdout);
        return kSuccess;
    }
    if (global.has("version")) {
        std::fputs(versionReport().c_str(), stdout);
        return kSuccess;
    }
    // Also guards the indexing below, since args[first] would be out of range here.
    if (first == args.size())
        throw UsageError("missing COMMAND");
    chooseLanguage(global);

    const Command* command = findCommand(args[first]);
    if (command == nullptr)
        throw UsageError(unknownCommand(args[first]));
    const std::vector<std::string> rest(args.begin() + static_cast<long>(first) + 1, args.end());
    // Caught here rather than in main because the command is known at this point, so the hint can
    // name it.
    try {
        return runCommand(*command, rest, console);
    } catch (const UsageError& error) {
        // printUsageError writes to stderr directly, past console, so what console still holds has
        // to go out first.
        console.flush();
        printUsageError(error, command);
        return kUsage;
    }
}

}  // namespace
}  // namespace zorrt_tool

int main(int argc, char** argv)
{
    using namespace zorrt_tool;
    platform::settleTimeZone();  // before any thread reads the environment
    platform::prepareStandardStreams();
    try {
        const std::vector<std::string> args = platform::commandLineArguments(argc, argv);
        // First, before any other thread: the signals are blocked in every thread after it.
        std::optional<InterruptCleanup> cleanup;
        if (!onlyPrintsText(args))
            cleanup.emplace();
        // Made after cleanup and therefore destroyed before it, on exceptions as well as on a
        // normal return.
        Console console;
        int status = kFailure;
        try {
            status = runTool(args, console);
        } catch (const UsageError& error) {
            console.flush();
            printUsageError(error, nullptr);
            return kUsage;
        } catch (const std::bad_alloc&) {
            // Needs its own handler ahead of std::exception, its base, whose handler builds an
            // error line when memory is already short. The rethrow skips the sibling handlers and
            // reaches the outer catch after console is destroyed.
            throw;
        } catch (const std::logic_error& error) {
            // Logic errors, such as an out-of-range access in the standard library, point to a
            // mistake in the program rather than in its input, hence the prefix.
            console.error(std::string("internal error: ") + error.what());
            return kFailure;
        } catch (const std::exception& error) {
            console.error(error.what());
            return kFailure;
        }
        // A command can return normally although console ran out of memory. Its status is then
        // dropped, and control falls through to the fixed message below, which needs no string to
        // be built.
        if (!console.ranOutOfMemory())
            return status;
    } catch (const std::bad_alloc&) {
    }
    // Reached only when memory ran out; the console's lines were flushed on the way here.
    std::fputs("zorrt: out of memory\n", stderr);
    return kFailure;
}
