/*
 * Supplies the POSIX wording of --help and of some messages as string literals, which stay valid
 * for the whole run and must not be freed. The texts describe what other code does, such as the
 * signals the interrupt watcher takes, so both must change together.
 */
#include "help_text.h"

namespace zorrt_tool {
namespace help_text {

const char* interrupts()
{
    // For example, SIGINT is 2 and shows as 130, SIGTERM is 15 and shows as 143.
    return "Interrupts: on SIGINT, SIGTERM or SIGHUP the tool removes every temporary file of the\n"
           "operation in progress, its own and the libraries', then ends by that signal (a shell\n"
           "shows 128 + its number). A file is never left half-written under its final name. "
           "After\n"
           "SIGKILL a private folder zorrt-PID-XXXXXX in TMPDIR (the next run removes it) and a "
           "file\n"
           "OUT.XXXXXX beside OUT may remain.\n";
}

const char* furtherReading()
{
    return "Run 'zorrt COMMAND --help' for the details of a command; the manual page is "
           "zorrt(1).\n";
}

const char* readKeyFile()
{
    // Has a line break inside but none at the end, unlike interrupts().
    return "key file for decoding (default: $ZORRT_KEY_FILE; without a key,\n"
           "decoding fails with a message saying so)";
}

const char* encodeKeyFile() { return "key file (default: $ZORRT_KEY_FILE; one of them is needed)"; }

const char* passwordFile()
{
    return "file whose first line is the password of encrypted entries\n"
           "(default: $ZORRT_PASSWORD_FILE; without one, asked on a terminal)";
}

const char* readDirectOutputs()
{
    // Ends in a blank so that another sentence can follow on the same line.
    return "An existing FIFO or device OUT is written to directly, as by a\n"
           "shell redirection; when OUT is a symbolic link, the link stays and its target is\n"
           "replaced in the same way (a missing target is made). ";
}

const char* temporaryFolderChoice() { return "TMPDIR chooses the folder"; }

const char* extractRefusals() { return ""; }

}  // namespace help_text
}  // namespace zorrt_tool
