#include "console.h"

#include "platform.h"

#include <zorrt.h>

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

int Console::receive(LineChannel& channel, const char* text)
{
    try {
        channel.receive(text);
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
