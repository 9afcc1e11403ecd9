#include "console.h"

#include <zorrt.h>

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zorrt_tool {
namespace {

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The locale named in the environment may not be installed (ja_JP.UTF-8 often is not); its
// name still tells the character set of the terminal.
bool localeNameSaysUtf8()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        const std::string name = lowerCase(value);
        return name.find(".utf-8") != std::string::npos || name.find(".utf8") != std::string::npos;
    }
    return false;
}

bool terminalUsesUtf8()
{
    if (std::setlocale(LC_CTYPE, "") == nullptr)
        return localeNameSaysUtf8();
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

std::unique_ptr<Cp932ToUtf8> converterForTerminal()
{
    if (!terminalUsesUtf8())
        return nullptr;
    try {
        return std::make_unique<Cp932ToUtf8>();
    } catch (const std::runtime_error&) {
        return nullptr;  // no conversion available: the bytes are shown as they come
    }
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
