/*
 * Supplies the Windows wording of --help and of some messages as string literals, which the caller
 * must not free. Variables are spelled for both cmd and PowerShell, since neither shell expands
 * the other's form.
 */
#include "help_text.h"

namespace zorrt_tool {
namespace help_text {

const char* interrupts()
{
    // The status must agree with kInterruptedStatus in interrupt_watcher_windows.cpp. cmd shows
    // the same 32 bits as a signed number: 3221225786 - 4294967296 = -1073741510.
    return "Interrupts: on Ctrl+C, Ctrl+Break or the closing of the console the tool removes "
           "every\n"
           "temporary file of the operation in progress, its own and the libraries', then ends\n"
           "with the status of Ctrl+C, 0xC000013A (cmd shows -1073741510). A file is never left\n"
           "half-written under its final name. After the process is killed (Task Manager,\n"
           "taskkill /f) a private folder zorrt-PID-XXXXXX in the temporary folder (TEMP or TMP;\n"
           "the next run removes it) and a file OUT.XXXXXX beside OUT may remain.\n";
}

const char* furtherReading()
{
    return "Run 'zorrt COMMAND --help' for the details of a command; zorrt's README (README.md\n"
           "and docs/ of its source) has the rest.\n";
}

const char* readKeyFile()
{
    return "key file for decoding (default: %ZORRT_KEY_FILE% in cmd,\n"
           "$env:ZORRT_KEY_FILE in PowerShell; without a key, decoding fails\n"
           "with a message saying so)";
}

const char* encodeKeyFile()
{
    return "key file (default: %ZORRT_KEY_FILE% in cmd, $env:ZORRT_KEY_FILE\n"
           "in PowerShell; one of them is needed)";
}

const char* passwordFile()
{
    return "file whose first line is the password of encrypted entries\n"
           "(default: %ZORRT_PASSWORD_FILE% in cmd, $env:ZORRT_PASSWORD_FILE\n"
           "in PowerShell; without one, asked on a console)";
}

const char* readDirectOutputs()
{
    // Links are not mentioned because writeToExisting and openExisting report a link opened as
    // itself as IsRegular. The final blank lets another sentence follow.
    return "An existing device OUT (NUL, say) is written to directly, as\n"
           "by a shell redirection. ";
}

const char* temporaryFolderChoice() { return "TMP or TEMP chooses the folder"; }

const char* extractRefusals()
{
    // A complete paragraph with its own final line break, unlike the option texts above, which end
    // without one.
    return "Names that Windows cannot hold as given are refused as well: device names (CON, NUL,\n"
           "AUX, PRN, COM1, LPT1 and the like, in any case and with any extension), the\n"
           "characters <>:\"|?*, a trailing dot or blank, two names that differ only in case,\n"
           "and names shaped like short-name aliases (PROGRA~1).\n";
}

}  // namespace help_text
}  // namespace zorrt_tool
