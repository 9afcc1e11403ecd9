// Windows: key file names are narrow in the ANSI code page, as the C library's fopen reads them,
// not UTF-8; a name beyond ASCII must reach the very file that the wide name denotes.
#include "support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

using namespace zorrtcrypto_test;

namespace {

// The name in the ANSI code page; empty when the code page cannot spell it exactly.
std::string ansiName(const std::wstring& wide)
{
    BOOL lossy = FALSE;
    const UINT codePage = ::GetACP();
    // UTF-8 as the ANSI code page spells everything, and takes no lossy flag.
    BOOL* lossyFlag = codePage == CP_UTF8 ? nullptr : &lossy;
    int needed = ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, lossyFlag);
    if (needed <= 0 || lossy)
        return std::string();
    std::string narrow(static_cast<size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &narrow[0], needed, nullptr, lossyFlag);
    narrow.resize(narrow.size() - 1);
    return narrow;
}

TEST(AnsiKeyFileName, WritesAndReadsTheFileTheWideNameDenotes)
{
    CapturedMessages messages;
    TempDir dir;
    // e with acute, in most single-byte code pages; the Japanese one spells the kanji instead.
    std::wstring wide;
    std::string narrow;
    for (const wchar_t* leaf : {L"cl\u00e9.key", L"\u9375.key"}) {
        wide = dir.path().wstring() + L"\\" + leaf;
        narrow = ansiName(wide);
        if (!narrow.empty())
            break;
    }
    if (narrow.empty())
        GTEST_SKIP() << "the ANSI code page spells neither name";
    ASSERT_TRUE(std::any_of(narrow.begin(), narrow.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80;
    })) << "the name must reach beyond ASCII";

    ASSERT_TRUE(zorrtcryptoWriteKeyFile(narrow.c_str())) << messages.all();
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "the key went to another name";
    ContextPtr context(zorrtcryptoContextFromKeyFile(narrow.c_str()));
    EXPECT_TRUE(context) << messages.all();
    EXPECT_EQ(messages.all(), "");
}

}  // namespace
