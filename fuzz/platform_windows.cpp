#include "platform.h"

#include "check.h"

#include <windows.h>

namespace zorfuzz {

std::string libraryName(const std::filesystem::path& path)
{
    const std::wstring& wide = path.native();
    BOOL lossy = FALSE;
    const int length =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
    require(!lossy && (length > 0 || wide.empty()), "the ANSI code page cannot spell a path");
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                          narrow.data(), length, nullptr, nullptr);
    return narrow;
}

bool restrictNewModes() { return false; }

}  // namespace zorfuzz
