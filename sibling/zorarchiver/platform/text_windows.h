// Names and reasons on Windows: the narrow names of the interface are in the ANSI code page (as
// the CRT's fopen reads them), the names in archives are UTF-8, and the system speaks UTF-16.
// Each name is converted once, here, so that every call on it is a wide one and no name is
// squeezed through the code page. Built on Windows only.
#ifndef ZORARCHIVER_TEXT_WINDOWS_H
#define ZORARCHIVER_TEXT_WINDOWS_H

#include <string>

namespace zorarchiver {

// Empty when the bytes are not text of that encoding: such a name cannot exist.
std::wstring wideFromAnsi(const std::string& text);
std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const wchar_t* text, std::size_t length);
inline std::string utf8FromWide(const std::wstring& text)
{
    return utf8FromWide(text.data(), text.size());
}

}  // namespace zorarchiver

#endif  // ZORARCHIVER_TEXT_WINDOWS_H
