// Windows: libvq hands out narrow names in the ANSI code page, so a temporary folder that the
// code page cannot spell must give a name that still leads there (its short form) or none, never
// one with '?' in place of what could not be spelled.
#include "libvq.h"

#include <gtest/gtest.h>

#include <unique_handle_windows.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A new folder in the system's temporary folder whose name holds Japanese and Greek letters,
// which no single-byte code page spells, removed with its files afterwards.
class UnspellableFolder {
public:
    UnspellableFolder()
    {
        wchar_t base[MAX_PATH + 1];
        DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
        path_ = std::wstring(base, length) + L"vq-\u65e5\u672c-\u03a9-" +
                std::to_wstring(::GetCurrentProcessId());
        created_ = ::CreateDirectoryW(path_.c_str(), nullptr) != 0;
    }
    ~UnspellableFolder()
    {
        for (const std::wstring& file : files())
            ::DeleteFileW((path_ + L"\\" + file).c_str());
        ::RemoveDirectoryW(path_.c_str());
    }
    UnspellableFolder(const UnspellableFolder&) = delete;
    UnspellableFolder& operator=(const UnspellableFolder&) = delete;

    bool created() const { return created_; }
    const std::wstring& path() const { return path_; }

    // The names of the files in the folder.
    std::vector<std::wstring> files() const
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW entry;
        const zorcommon::UniqueSearchHandle search(
            ::FindFirstFileW((path_ + L"\\*").c_str(), &entry));
        if (!search.valid())
            return names;
        do {
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                names.push_back(entry.cFileName);
        } while (::FindNextFileW(search.get(), &entry));
        return names;
    }

private:
    std::wstring path_;
    bool created_ = false;
};

// Points TMPDIR at a wide name for the test's lifetime.
class WideTmpdir {
public:
    explicit WideTmpdir(const std::wstring& value)
    {
        const wchar_t* old = ::_wgetenv(L"TMPDIR");
        old_ = old != nullptr ? old : L"";
        ::_wputenv_s(L"TMPDIR", value.c_str());
    }
    ~WideTmpdir() { ::_wputenv_s(L"TMPDIR", old_.c_str()); }
    WideTmpdir(const WideTmpdir&) = delete;
    WideTmpdir& operator=(const WideTmpdir&) = delete;

private:
    std::wstring old_;
};

TEST(UnspellableTemporaryFolder, GivesANameThatLeadsThereOrNone)
{
    UnspellableFolder folder;
    ASSERT_TRUE(folder.created());
    WideTmpdir tmpdir(folder.path());

    char name[VQ_TMPNAM_SIZE] = "junk";
    if (vqTmpnam(name, sizeof name) == nullptr) {
        EXPECT_STREQ(name, "") << "no short name on this volume: no name at all";
        EXPECT_TRUE(folder.files().empty());
        return;
    }
    EXPECT_EQ(std::string(name).find('?'), std::string::npos) << name;
    // The name opens the way callers open it (narrow, in the ANSI code page) ...
    std::FILE* file = std::fopen(name, "rb");
    ASSERT_NE(file, nullptr) << name;
    std::fclose(file);
    // ... and is the one new file in the folder.
    const std::vector<std::wstring> files = folder.files();
    ASSERT_EQ(files.size(), 1u);
    const std::string leaf = std::string(name).substr(std::string(name).find_last_of("\\/") + 1);
    EXPECT_EQ(std::wstring(leaf.begin(), leaf.end()), files[0]);
}

}  // namespace
