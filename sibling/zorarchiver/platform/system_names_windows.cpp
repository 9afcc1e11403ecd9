#include "system_names.h"

#include "text_windows.h"

#include <windows.h>

namespace zorarchiver {

bool windowsNames() { return true; }

ComponentLimit componentLimit() { return ComponentLimit{255, "UTF-16 units"}; }

ComponentLimit linkTargetLimit() { return ComponentLimit{4090, "UTF-16 units"}; }

// Counted as the destination converts it; bytes that are no UTF-8 make no name there at all,
// and count one each.
std::size_t componentLength(std::string_view utf8)
{
    const std::wstring wide = wideFromUtf8(std::string(utf8));
    return wide.empty() ? utf8.size() : wide.size();
}

namespace {

// Form C of wide; wide itself when the system cannot tell.
std::wstring composedWide(const std::wstring& wide)
{
    if (wide.empty())
        return wide;
    const int size = static_cast<int>(wide.size());
    int room = ::NormalizeString(NormalizationC, wide.c_str(), size, nullptr, 0);
    // The first answer is an estimate; a few tries settle it.
    for (int tries = 0; room > 0 && tries < 4; ++tries) {
        std::wstring out(static_cast<std::size_t>(room), L'\0');
        const int length = ::NormalizeString(NormalizationC, wide.c_str(), size, &out[0], room);
        if (length > 0) {
            out.resize(static_cast<std::size_t>(length));
            return out;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        room = -length;
    }
    return wide;
}

}  // namespace

std::string composed(const std::string& utf8)
{
    const std::wstring wide = wideFromUtf8(utf8);
    return wide.empty() ? utf8 : utf8FromWide(composedWide(wide));
}

std::string caseFolded(const std::string& utf8)
{
    const std::wstring wide = composedWide(wideFromUtf8(utf8));
    if (wide.empty())
        return utf8;
    // The invariant upper case: what NTFS's own table of upper-case letters follows.
    std::wstring upper(wide.size(), L'\0');
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                        static_cast<int>(wide.size()), &upper[0], static_cast<int>(upper.size()),
                        nullptr, nullptr, 0) != static_cast<int>(wide.size()))
        return utf8;
    return utf8FromWide(upper);
}

}  // namespace zorarchiver
