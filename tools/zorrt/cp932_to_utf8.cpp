#include "cp932_to_utf8.h"

#include <printable_name.h>

#include <cerrno>
#include <stdexcept>

namespace zorrt_tool {
namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);
constexpr char kReplacement[] = "\xEF\xBF\xBD";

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
        const std::size_t length = static_cast<unsigned char>(text[i]) < 0x80
                                       ? 1
                                       : zorcommon::detail::utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

}  // namespace zorrt_tool
