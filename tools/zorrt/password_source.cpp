/*
 * Gets a password from a file or from the terminal into one fixed buffer, passes it on and wipes
 * the buffer. prepare has to run first: it either loads the file's first line or decides whether
 * prompting is possible. asker then wraps that decision in a callback, which goes straight to
 * handOver for a file and through prompt for a terminal. Failures while typing are only recorded,
 * and reportTyping prints them later.
 */
#include "password_source.h"

#include "arguments.h"
#include "console.h"
#include "crypto_context.h"
#include "platform/file_status.h"
#include "platform/password_prompt.h"
#include "progress_line.h"
#include "shown_name.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zorrt_tool {
namespace {

// Writing through a volatile pointer keeps the compiler from dropping the stores as dead when the
// buffer is not read again.
void wipeBytes(char* p, std::size_t n) noexcept
{
    volatile char* bytes = p;
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = 0;
}

// Keeps the progress line off the terminal while a password is typed there.
class SuspendedProgress final {
public:
    explicit SuspendedProgress(ProgressLine* progress) : progress_(progress)
    {
        if (progress_ != nullptr)
            progress_->suspend();
    }
    // Runs on every way out of the scope, exceptions included, so the progress line cannot stay
    // suspended.
    ~SuspendedProgress()
    {
        if (progress_ != nullptr)
            progress_->resume();
    }
    SuspendedProgress(const SuspendedProgress&) = delete;
    SuspendedProgress& operator=(const SuspendedProgress&) = delete;

private:
    ProgressLine* progress_;
};

// Why the file's start holds no password, or empty when its first line is one; length becomes
// the line's, without "\n" or "\r\n".
std::string firstLine(const char* text, std::size_t& length, std::size_t longest)
{
    if (length == 0)
        return "the file is empty";
    std::size_t end = 0;
    // For "abc\r\n" the loop stops at 4 and the step back over "\r" gives 3. Without a "\n", a
    // final "\r" stays part of the password.
    while (end < length && text[end] != '\n')
        ++end;
    const bool ended = end < length;
    if (ended && end > 0 && text[end - 1] == '\r')
        --end;
    // The two spare bytes of the buffer matter here: 1024 characters plus "\r\n" fill all 1026 and
    // pass, while a line of 1025 still shows up as too long.
    if (end > longest || (!ended && length > longest))
        return "its first line is longer than " + std::to_string(longest) + " bytes";
    if (end == 0)
        return "its first line is empty";
    length = end;
    return "";
}

}  // namespace

std::string passwordFilePath(const ParsedArguments& arguments)
{
    // The option wins over the environment. An empty option value is an error, but an empty
    // variable counts as not set.
    if (arguments.has("password-file")) {
        if (arguments.value("password-file").empty())
            throw UsageError("option '--password-file' needs a file name");
        return arguments.value("password-file");
    }
    const char* fromEnvironment = std::getenv("ZORRT_PASSWORD_FILE");
    return fromEnvironment != nullptr ? fromEnvironment : "";
}

bool PasswordSource::prepare(const ParsedArguments& arguments, bool archiveOnStandardInput,
                             Console& console)
{
    const std::string path = passwordFilePath(arguments);
    if (path.empty()) {
        // When the archive arrives on standard input, that stream cannot also supply a typed
        // password. Having no source at all is still a success; offered() then stays false.
        prompts_ = !archiveOnStandardInput && platform::standardInputIsTerminal();
        return true;
    }
    warnIfExposed("password file", path, console);
    const std::string cannot = "cannot read password file " + quotedName(path) + ": ";
    // A missing path is let through so that openForReading supplies the system's reason for it.
    if (!platform::isRegularFile(path) && platform::fileKind(path) != platform::FileKind::Missing) {
        console.error(cannot + "not a regular file");
        return false;
    }
    zorcommon::SystemError error;
    std::unique_ptr<std::FILE, platform::FileCloser> file(platform::openForReading(path, error));
    if (!file) {
        console.error(cannot + error.text);
        return false;
    }
    // Unbuffered, so that no copy of the password stays in the C library's buffer.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    // Reads at most the buffer's size; anything further in the file is not needed to judge the
    // first line.
    length_ = std::fread(text_.data(), 1, text_.size(), file.get());
    if (std::ferror(file.get()) != 0) {
        wipe();
        console.error(cannot + "the file could not be read");
        return false;
    }
    // Shortens length_ to the first line. Later bytes of the file stay in text_ until wipe clears
    // the whole array.
    const std::string reason = firstLine(text_.data(), length_, kLongest);
    if (!reason.empty()) {
        wipe();
        console.error(cannot + reason);
        return false;
    }
    fromFile_ = true;
    return true;
}

// The callback holds this and progress as plain pointers, so both must outlive it; archive is
// copied. An empty function means there is neither a file nor a prompt.
boost::function1<bool, std::string&> PasswordSource::asker(const std::string& archive,
                                                           ProgressLine* progress)
{
    if (!fromFile_ && !prompts_)
        return {};
    return [this, archive, progress](std::string& password) {
        return fromFile_ ? handOver(password) : prompt(archive, progress, password);
    };
}

bool PasswordSource::prompt(const std::string& archive, ProgressLine* progress,
                            std::string& password)
{
    platform::Typed typed = platform::Typed::Nothing;
    {
        // The inner block ends the suspension as soon as typing is over. The flushes put buffered
        // output on the terminal before the prompt.
        const SuspendedProgress suspended(progress);
        std::fflush(stdout);
        std::fflush(stderr);
        typed = platform::readWithoutEcho("zorrt: password for " + archive + ": ", text_.data(),
                                          kLongest, length_);
    }
    // An empty line counts as no password.
    if (typed == platform::Typed::Line && length_ > 0)
        return handOver(password);
    typedTooLong_ = typed == platform::Typed::TooLong;
    // Clears whatever was typed before the attempt was given up.
    wipe();
    return false;
}

bool PasswordSource::handOver(std::string& password)
{
    // The library made room for kLongest bytes, so the assignment leaves no copy behind.
    password.assign(text_.data(), length_);
    wipe();
    given_ = true;
    return true;
}

void PasswordSource::reportTyping(Console& console) const
{
    if (typedTooLong_)
        console.error("the password typed is longer than " + std::to_string(kLongest) +
                      " bytes; it was not used");
}

void PasswordSource::wipe() noexcept
{
    // Covers the whole array, not just length_ bytes, because file contents can lie beyond the
    // password's end.
    wipeBytes(text_.data(), text_.size());
    length_ = 0;
}

}  // namespace zorrt_tool
