// The tool's two diagnostic channels, wired to the library's handlers for the life of main.
#ifndef ZORRT_TOOL_CONSOLE_H
#define ZORRT_TOOL_CONSOLE_H

#include "cp932_to_utf8.h"
#include "line_channel.h"
#include "progress_line.h"
#include "shown_name.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zorrt_tool {

class Console final {
public:
    // Converts Japanese messages when the tool's text is UTF-8 (on POSIX, when LC_CTYPE from
    // the environment says so; always on Windows), and installs the handlers.
    Console();
    // Flushes and installs handlers that need no Console: the library may still hand over
    // pending text while it unloads.
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    LineChannel& errors() { return errors_; }
    LineChannel& output() { return output_; }

    // The tool's own diagnostics, prefixed "zorrt: ".
    void error(const std::string& text);
    void warning(const std::string& text);
    // Error lines shown so far, the library's and the tool's.
    std::size_t errorsShown() const { return errors_.linesShown(); }

    void flush();

    // Names the command hands to the libraries (its operands and the names of its options).
    // zorrt's catalogued texts are fixed and carry a name as it was given, the siblings' carry
    // it escaped, so the handlers put each of these names in them as typed and escaped once,
    // before the text is cut into lines and converted: a line end or an escape sequence in a
    // name can then neither forge a line nor reach the terminal, nor be read as code page 932.
    // The text around the names is decoded by what it is (see libraryTextAsText).
    void escapeInLibraryTexts(const std::vector<PassedName>& names);

    // The progress line that both channels print above, or null.
    void setProgress(ProgressLine* progress);
    ProgressLine* progress() const { return progress_; }

    // True when a line from a library was lost because memory ran out: a handler must not
    // throw through the library that calls it.
    bool ranOutOfMemory() const { return outOfMemory_; }

private:
    int receive(LineChannel& channel, const char* text);
    // text with the names in it as shown and the rest decoded.
    std::string decoded(const std::string& text) const;

    // Each name that showing changes, with its shown form; longest first, so that a name
    // inside another does not cut it.
    std::vector<std::pair<std::string, std::string>> escapedNames_;
    std::unique_ptr<Cp932ToUtf8> converter_;
    LineChannel errors_;
    LineChannel output_;
    ProgressLine* progress_ = nullptr;
    bool outOfMemory_ = false;
};

// While it lives, the console's lines print above an enabled progress line; the line must
// outlive it.
class ProgressAbove final {
public:
    ProgressAbove(Console& console, ProgressLine& progress) : console_(console)
    {
        if (progress.enabled())
            console_.setProgress(&progress);
    }
    ~ProgressAbove() { console_.setProgress(nullptr); }
    ProgressAbove(const ProgressAbove&) = delete;
    ProgressAbove& operator=(const ProgressAbove&) = delete;

private:
    Console& console_;
};

}  // namespace zorrt_tool

#endif  // ZORRT_TOOL_CONSOLE_H
