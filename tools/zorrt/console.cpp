#include "console.h"

#include "platform/console_text.h"
#include "shown_name.h"

#include <libvq.h>
#include <zorrt.h>

#include <algorithm>
#include <cstdio>
#include <new>

namespace zorrt_tool {
namespace {

std::unique_ptr<Cp932ToUtf8> converterForTerminal()
{
    return platform::textIsUtf8() ? std::make_unique<Cp932ToUtf8>() : nullptr;
}

int writeToStandardError(const char* text)
{
    std::fputs(text, stderr);
    return 0;
}

int writeToStandardOutput(const char* text)
{
    std::fputs(text, stdout);
    return 0;
}

}  // namespace

// The channels take the converter's raw pointer, so converter_ has to stay declared before them:
// it is then built first and destroyed last.
Console::Console()
    : converter_(converterForTerminal()),
      errors_(stderr, converter_.get()),
      output_(stdout, converter_.get())
{
    set_zorrt_error_handler([this](const char* text) { return receive(errors_, text); });
    set_zorrt_output_handler([this](const char* text) { return receive(output_, text); });
}

Console::~Console()
{
    // Running out of memory here must not skip the two calls below, or the libraries would keep
    // handlers that point to a destroyed object.
    try {
        flush();
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;  // main says so; a destructor must not throw
    }
    set_zorrt_error_handler(&writeToStandardError);
    set_zorrt_output_handler(&writeToStandardOutput);
}

void Console::escapeInLibraryTexts(const std::vector<PassedName>& names)
{
    for (const PassedName& name : names) {
        if (name.given.empty())
            continue;
        const std::string shown = zorcommon::printableName(name.typed);
        // zorrt's texts carry the name as given; the siblings' have escaped it already, which
        // on Windows turns an ANSI name into \xNN: either way it is shown as typed.
        for (const std::string& form : {name.given, zorcommon::printableName(name.given)})
            if (shown != form &&
                std::none_of(escapedNames_.begin(), escapedNames_.end(),
                             [&](const auto& known) { return known.first == form; }))
                escapedNames_.emplace_back(form, shown);
    }
    std::sort(escapedNames_.begin(), escapedNames_.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

int Console::receive(LineChannel& channel, const char* text)
{
    try {
        // Null goes to the channel as it is, since no std::string can be made from it.
        if (text == nullptr) {
            channel.receive(text);
            return 0;
        }
        // The text's own line end stays, whatever the names hold.
        std::string body = text;
        const bool ended = !body.empty() && body.back() == '\n';
        if (ended)
            body.pop_back();
        channel.receive((decoded(body) + (ended ? "\n" : "")).c_str());
        return 0;
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return -1;
    }
}

std::string Console::decoded(const std::string& text) const
{
    const bool japanese = std::string(vqGetLanguage()) == "ja";
    std::string shown;
    for (std::size_t from = 0;;) {
        // The earliest name; of two at one place the longer, which comes first.
        std::size_t at = std::string::npos;
        const std::pair<std::string, std::string>* name = nullptr;
        for (const auto& candidate : escapedNames_) {
            const std::size_t found = text.find(candidate.first, from);
            // With "ab.zip" and "ab" registered, both are found at 5 in "open ab.zip"; the strict
            // comparison keeps the first candidate, the longer one.
            if (found < at) {
                at = found;
                name = &candidate;
            }
        }
        // When no name is left, at is npos and the count runs past the end, so substr takes the
        // whole rest, which may be empty.
        shown += platform::libraryTextAsText(text.substr(from, at - from), japanese);
        if (name == nullptr)
            return shown;
        shown += name->second;
        from = at + name->first.size();
    }
}

void Console::error(const std::string& text) { errors_.receive(("zorrt: " + text + "\n").c_str()); }

void Console::warning(const std::string& text)
{
    errors_.receive(("zorrt: warning: " + text + "\n").c_str());
}

void Console::setProgress(ProgressLine* progress)
{
    progress_ = progress;
    errors_.setProgress(progress);
    output_.setProgress(progress);
}

void Console::flush()
{
    output_.flush();
    errors_.flush();
}

}  // namespace zorrt_tool
