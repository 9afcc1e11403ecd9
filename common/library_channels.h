// The two diagnostic channels of a sibling library (errors and output), each a HandlerSlot, and
// the one shape of its error lines: "<library>: [<subject>: ]<reason>\n". Header-only and
// compiled into each library, like HandlerSlot.
//
// Threads: a handler runs on the thread that printed, outside any lock of the library, so two
// threads of one library can be inside one handler at once. Whoever installs a handler that
// needs one call at a time (zorrt does, for all three libraries) serialises it itself.
#ifndef ZOR_COMMON_LIBRARY_CHANNELS_H
#define ZOR_COMMON_LIBRARY_CHANNELS_H

#include "handler_slot.h"
#include "printable_name.h"

#include <string>
#include <string_view>

namespace zorcommon {

class LibraryChannels final {
public:
    typedef HandlerSlot::Handler Handler;

    // How a subject the caller gave is read before it is escaped, for a library whose callers'
    // names are in another encoding than UTF-8 (the ANSI code page on Windows).
    typedef std::string (*SubjectText)(std::string_view subject);

    // prefix is the library's name, as its messages start ("zorarchiver"); without subjectText
    // subjects are read as UTF-8.
    explicit LibraryChannels(const char* prefix, SubjectText subjectText = nullptr) noexcept
        : prefix_(prefix), subjectText_(subjectText)
    {
    }
    LibraryChannels(const LibraryChannels&) = delete;
    LibraryChannels& operator=(const LibraryChannels&) = delete;

    void installErrorHandler(const Handler& handler) noexcept { errors_.install(handler); }
    void installOutputHandler(const Handler& handler) noexcept { output_.install(handler); }

    // "prefix: subject: reason\n", with subject (a name from a user or an archive) escaped for
    // people; reason is the library's own text and passes as it is.
    void error(std::string_view subject, std::string_view reason) const noexcept
    {
        try {
            deliverError(printableName(subjectText_ != nullptr ? subjectText_(subject)
                                                               : std::string(subject)),
                         reason);
        } catch (...) {
            // Only memory can run out here; the message is lost, not the operation.
        }
    }

    // "prefix: reason\n".
    void error(std::string_view reason) const noexcept
    {
        try {
            std::string line;
            line.reserve(prefix_.size() + reason.size() + 3);
            line.append(prefix_).append(": ").append(reason).append("\n");
            errors_.deliver(line.c_str());
        } catch (...) {
        }
    }

    // A finished text for the error handler, as it is (it carries its own prefix and line end).
    void errorText(const std::string& text) const noexcept { errors_.deliver(text.c_str()); }

    // A finished text for the output handler, as it is.
    void output(const std::string& text) const noexcept { output_.deliver(text.c_str()); }

private:
    void deliverError(const std::string& subject, std::string_view reason) const
    {
        std::string line;
        line.reserve(prefix_.size() + subject.size() + reason.size() + 5);
        line.append(prefix_).append(": ").append(subject).append(": ").append(reason);
        errors_.deliver(line.append("\n").c_str());
    }

    std::string_view prefix_;
    SubjectText subjectText_;
    HandlerSlot errors_;
    HandlerSlot output_;
};

}  // namespace zorcommon

#endif  // ZOR_COMMON_LIBRARY_CHANNELS_H
