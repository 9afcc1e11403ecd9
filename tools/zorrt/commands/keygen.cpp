/*
 * Creates a key file by passing one checked path to zorrtcryptoWriteKeyFile and turning its result
 * into the status; run prints nothing itself.
 */
#include "command.h"

#include "../console.h"

#include <zorrtcrypto.h>

namespace zorrt_tool {
namespace {

const char kHelp[] =
    "Usage: zorrt keygen KEYFILE\n"
    "\n"
    "Writes a new random key to KEYFILE, readable by its owner only. An existing KEYFILE is\n"
    "never replaced. Give the file to the other commands with --key-file or ZORRT_KEY_FILE.\n";

bool check(const ParsedArguments& arguments, Console&)
{
    expectOperands(arguments, 1, 1, "KEYFILE");
    // spellNames lets '-' through unchanged for any command, so without this test it would reach
    // the library as an ordinary file name.
    if (arguments.operands()[0] == "-")
        throw UsageError("keygen writes a file; '-' is no file name here");
    return true;
}

int run(const ParsedArguments& arguments, Setup&, Console&)
{
    const std::string& path = arguments.operands()[0];
    return zorrtcryptoWriteKeyFile(path.c_str()) ? kSuccess : kFailure;
}

}  // namespace

const Command& keygenCommand()
{
    static const Command command{
        "keygen", "write a new random key file", kHelp, withCommonOptions({}), {}, &check, &run, 1};
    return command;
}

}  // namespace zorrt_tool
