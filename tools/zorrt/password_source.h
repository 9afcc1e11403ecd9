// The password of encrypted zip entries for extract and test: the first line of the password
// file (--password-file, else ZORRT_PASSWORD_FILE), else typed at a prompt when standard input
// is a terminal, asked only when the archive library meets the first encrypted entry. Never
// the command line, which shows in the process list.
#ifndef ZORRT_TOOL_PASSWORD_SOURCE_H
#define ZORRT_TOOL_PASSWORD_SOURCE_H

#include <boost/function.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

namespace zorrt_tool {

class Console;
class ParsedArguments;
class ProgressLine;

// --password-file, else ZORRT_PASSWORD_FILE, else empty; UsageError for an empty option value.
std::string passwordFilePath(const ParsedArguments& arguments);

class PasswordSource final {
public:
    PasswordSource() = default;
    ~PasswordSource() { wipe(); }
    PasswordSource(const PasswordSource&) = delete;
    PasswordSource& operator=(const PasswordSource&) = delete;

    // Reads the password file when one is given (after a warning when group or others may get
    // at it); without one, offers the prompt when standard input is a terminal that is not the
    // archive. False after a message when the file gives no password.
    bool prepare(const ParsedArguments& arguments, bool archiveOnStandardInput, Console& console);

    // For ZorArchOptions::password: hands the password over once and wipes this copy. Empty
    // when there is no way to a password. The prompt names archive (as shown) and keeps the
    // progress line (may be null) away meanwhile. Safe from any thread; it prints nothing but
    // the prompt.
    boost::function1<bool, std::string&> asker(const std::string& archive, ProgressLine* progress);

    // Whether a password was handed over.
    bool given() const { return given_; }
    // Whether the run had a way to a password: a file, or the prompt.
    bool offered() const { return fromFile_ || prompts_; }
    // After the extraction: what the prompt could not take, said on console.
    void reportTyping(Console& console) const;

    void wipe() noexcept;

    // Room for any password; the archive library holds at least as much without reallocating.
    static constexpr std::size_t kLongest = 1024;

private:
    bool handOver(std::string& password);
    bool prompt(const std::string& archive, ProgressLine* progress, std::string& password);

    std::array<char, kLongest + 2> text_ = {};  // the line end fits too
    std::size_t length_ = 0;
    bool fromFile_ = false;
    bool prompts_ = false;
    std::atomic<bool> given_{false};
    std::atomic<bool> typedTooLong_{false};
};

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_PASSWORD_SOURCE_H
