#include "caller_paths.h"

#include "text_windows.h"

namespace zorarchiver {

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

std::string lastComponent(const std::string& path)
{
    std::string::size_type at = path.find_last_of("/\\");
    // "C:pack.zip" names pack.zip in the current folder of drive C.
    if (at == std::string::npos && path.size() >= 2 && path[1] == ':')
        at = 1;
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Bytes that are no text of the code page stay as they are, for the escaping to show.
std::string givenPathText(std::string_view path)
{
    const std::wstring wide = wideFromAnsi(std::string(path));
    return wide.empty() ? std::string(path) : utf8FromWide(wide);
}

}  // namespace zorarchiver
