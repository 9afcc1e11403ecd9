#include "cp932_to_utf8.h"

#include "platform/console_text.h"

#include <printable_name.h>

namespace zorrt_tool {

std::string Cp932ToUtf8::convert(const std::string& text) const
{
    std::string utf8;
    // Without a conversion on the system the text shows as it came.
    return platform::cp932ToUtf8(text, utf8) ? utf8 : text;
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
