// The parts of --help that differ by system: interrupts, the temporary folder, where the full
// documentation is, how a shell spells a variable, and what each system refuses or writes to.
#ifndef ZORRT_TOOL_HELP_TEXT_H
#define ZORRT_TOOL_HELP_TEXT_H

namespace zorrt_tool {
namespace help_text {

// The overview's paragraph on interrupts and what a kill may leave.
const char* interrupts();
// The overview's last line: the commands' help and the full documentation.
const char* furtherReading();
// The --key-file lines of read and encode.
const char* readKeyFile();
const char* encodeKeyFile();
// The --password-file lines of extract and test.
const char* passwordFile();
// read --help: the outputs that are written to directly rather than replaced.
const char* readDirectOutputs();
// Which variable chooses the temporary folder, for a message about a copy that did not fit.
const char* temporaryFolderChoice();
// extract --help: what this system refuses beyond the rules that hold everywhere; may be "".
const char* extractRefusals();

}  // namespace help_text
}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_HELP_TEXT_H
