#include "system_text_windows.h"

#include <gtest/gtest.h>

namespace {

// Windows' wording stands inside a sentence: no line end or full stop at its end.
TEST(SystemText, AWin32ErrorKeepsItsCodeAndWindowsOwnWordingTrimmed)
{
    for (const DWORD code : {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED}}) {
        const zorcommon::SystemError error = zorcommon::win32Error(code);
        EXPECT_EQ(error.code, static_cast<std::int64_t>(code));
        ASSERT_FALSE(error.text.empty());
        EXPECT_EQ(error.text.find_first_of("\r\n"), std::string::npos) << error.text;
        EXPECT_NE(error.text.back(), '.') << error.text;
    }
    // An application's own code (bit 29) has no system wording: its number stands instead.
    EXPECT_EQ(zorcommon::win32Error(0x2000ABCDu).text, "system error 536914893");
    ::SetLastError(ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(zorcommon::lastWin32Error().code, ERROR_PATH_NOT_FOUND);
}

}  // namespace
