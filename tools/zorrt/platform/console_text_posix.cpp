/*
 * Decides whether messages in code page 932 need converting to UTF-8, and converts them with
 * iconv, which is restarted after each bad byte instead of giving up. The character set comes from
 * the locale that setlocale installs or, when it cannot be installed, from the locale's name in
 * the environment. Other text goes out as the bytes it is, and questions about the terminal are
 * put to standard error's descriptor.
 */
#include "console_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace zorrt_tool::platform {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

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
    // The order is the one setlocale uses, and the first variable that is set and not empty
    // decides alone: LC_ALL=ja_JP.eucJP gives false even beside LANG=en_US.UTF-8.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        const std::string name = lowerCase(value);
        return name.find(".utf-8") != std::string::npos || name.find(".utf8") != std::string::npos;
    }
    return false;
}

class Converter final {
public:
    Converter() : descriptor_(::iconv_open("UTF-8", "CP932")) {}
    ~Converter()
    {
        if (isOpen())
            ::iconv_close(descriptor_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open reports failure as -1 cast to its type, not as null.
    bool isOpen() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return descriptor_; }

private:
    iconv_t descriptor_;
};

}  // namespace

bool textIsUtf8()
{
    // nl_langinfo answers for the locale in force, so the environment's locale has to be set
    // before it is asked.
    if (std::setlocale(LC_CTYPE, "") == nullptr)
        return localeNameSaysUtf8();
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

bool cp932ToUtf8(const std::string& text, std::string& utf8)
{
    const Converter converter;
    if (!converter.isOpen())
        return false;
    utf8.clear();
    // iconv takes a pointer to non-const characters, hence the copy.
    std::string input = text;
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = ::iconv(converter.get(), &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, static_cast<std::size_t>(out - buffer));
        // With E2BIG only the buffer was full: in and inLeft already stand past what was
        // converted, and the next round goes on with the buffer empty again.
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ or a cut character (EINVAL) at the end: replace one byte and go on.
        utf8 += kReplacement;
        // iconv leaves in at the start of the bad sequence, so skipping one byte ensures progress,
        // and the byte after it gets its own chance to be a character.
        ++in;
        --inLeft;
    }
    return true;
}

void writeText(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

void writeStandardErrorDirectly(const char* text, std::size_t size)
{
    (void)!::write(STDERR_FILENO, text, size);
}

std::string narrowAsText(const std::string& name) { return name; }

std::string libraryTextAsText(const std::string& text, bool) { return text; }

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int terminalColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80;
    return size.ws_col;
}

}  // namespace zorrt_tool::platform
