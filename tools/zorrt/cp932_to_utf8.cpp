#include "cp932_to_utf8.h"

#include <cerrno>
#include <stdexcept>

namespace zorrt_tool {
namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the UTF-8 sequence that starts at text[i], or 0 when none does.
std::size_t utf8SequenceAt(const std::string& text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    if (length == 1)
        return 1;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;  // overlong forms and surrogates
    return length;
}

}  // namespace

Cp932ToUtf8::Cp932ToUtf8() : descriptor_(iconv_open("UTF-8", "CP932"))
{
    if (descriptor_ == kNoDescriptor)
        throw std::runtime_error("iconv cannot convert from CP932 to UTF-8");
}

Cp932ToUtf8::~Cp932ToUtf8() { iconv_close(descriptor_); }

std::string Cp932ToUtf8::convert(const std::string& text)
{
    std::string result;
    std::string input = text;
    char* in = &input[0];
    std::size_t inLeft = input.size();
    char buffer[1024];
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(descriptor_, &in, &inLeft, &out, &outLeft);
        result.append(buffer, static_cast<std::size_t>(out - buffer));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ or a cut character (EINVAL) at the end: replace one byte and go on.
        result += kReplacement;
        ++in;
        --inLeft;
    }
    return result;
}

bool isUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceAt(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

}  // namespace zorrt_tool
