#include "platform.h"

#include <owner_only_security_windows.h>
#include <unique_handle_windows.h>
#include <wide_names_windows.h>

#include <windows.h>

#include <bcrypt.h>

#include <climits>

namespace vq {
namespace {

// The variable from the process's environment block, which both SetEnvironmentVariableW and
// the CRT's _putenv update; empty when unset.
std::wstring environmentValue(const wchar_t* name)
{
    DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0)
        return std::wstring();
    std::wstring value(needed, L'\0');
    DWORD length = ::GetEnvironmentVariableW(name, &value[0], needed);
    value.resize(length < needed ? length : 0);
    return value;
}

std::wstring systemTemporaryDirectory()
{
    DWORD needed = ::GetTempPathW(0, nullptr);
    if (needed == 0)
        return std::wstring();
    std::wstring directory(needed, L'\0');
    DWORD length = ::GetTempPathW(needed, &directory[0]);
    directory.resize(length < needed ? length : 0);
    return directory;
}

// The 8.3 form of a folder whose long name the ANSI code page cannot spell (a user name in
// another script); empty when there is none.
std::string shortAnsiName(const std::wstring& directory)
{
    DWORD needed = ::GetShortPathNameW(directory.c_str(), nullptr, 0);
    if (needed == 0)
        return std::string();
    std::wstring shortName(needed, L'\0');
    DWORD length = ::GetShortPathNameW(directory.c_str(), &shortName[0], needed);
    shortName.resize(length < needed ? length : 0);
    std::string narrow;
    return !shortName.empty() && zorcommon::toAnsiExactly(shortName, narrow) ? narrow
                                                                             : std::string();
}

}  // namespace

std::string temporaryDirectory()
{
    std::wstring directory = environmentValue(L"TMPDIR");
    if (directory.empty())
        directory = systemTemporaryDirectory();
    if (directory.empty())
        return std::string();
    if (directory.back() != L'\\' && directory.back() != L'/')
        directory += L'\\';
    std::string narrow;
    return zorcommon::toAnsiExactly(directory, narrow) ? narrow : shortAnsiName(directory);
}

bool fillRandom(unsigned char* data, size_t size)
{
    while (size > 0) {
        const ULONG chunk = size > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(size);
        if (!BCRYPT_SUCCESS(
                ::BCryptGenRandom(nullptr, data, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return false;
        data += chunk;
        size -= chunk;
    }
    return true;
}

CreateResult createPrivateFile(const std::string& path)
{
    std::wstring widePath;
    if (!zorcommon::toWide(path, CP_ACP, widePath))
        return CreateResult::Failed;
    zorcommon::OwnerOnlySecurity security;
    if (security.attributes() == nullptr)
        return CreateResult::Failed;
    // CREATE_NEW fails on any name already there, a dangling link included. No reparse-point
    // flag: wine then replaces a link with a new file instead of failing.
    const zorcommon::UniqueHandle file(::CreateFileW(widePath.c_str(), GENERIC_WRITE, 0,
                                                     security.attributes(), CREATE_NEW,
                                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        DWORD error = ::GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CreateResult::Exists
                                                                           : CreateResult::Failed;
    }
    return CreateResult::Created;
}

bool userInterfaceIsJapanese()
{
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

}  // namespace vq
