#include "console.h"

#include "console_text.h"
#include "shown_name.h"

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
    try {
        flush();
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;  // main says so; a destructor must not throw
    }
    set_zorrt_error_handler(&writeToStandardError);
    set_zorrt_output_handler(&writeToStandardOutput);
}

void Console::escapeInLibraryTexts(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        std::string escaped = zorcommon::printableName(name);
        if (escaped != name)
            escapedNames_.emplace_back(name, std::move(escaped));
    }
    std::sort(escapedNames_.begin(), escapedNames_.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

int Console::receive(LineChannel& channel, const char* text)
{
    try {
        if (escapedNames_.empty() || text == nullptr) {
            channel.receive(text);
            return 0;
        }
        // The text's own line end stays, whatever the names hold.
        std::string shown = text;
        const bool ended = !shown.empty() && shown.back() == '\n';
        if (ended)
            shown.pop_back();
        for (const auto& [name, escaped] : escapedNames_)
            for (auto at = shown.find(name); at != std::string::npos;
                 at = shown.find(name, at + escaped.size()))
                shown.replace(at, name.size(), escaped);
        channel.receive((ended ? shown + "\n" : shown).c_str());
        return 0;
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return -1;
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
