#include "temporary_folder.h"

#include "file_names_windows.h"
#include "file_status.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zorrt_tool::platform {

std::string defaultTemporaryFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH)
        return ".";
    std::wstring folder(buffer, length);
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return narrow(folder);
}

void setTemporaryFolder(const std::string& folder)
{
    // The process's environment for children, and the C library's copy that getenv reads.
    ::SetEnvironmentVariableW(L"TMPDIR", wide(folder).c_str());
    ::_putenv_s("TMPDIR", folder.c_str());
}

bool removeTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(wide(path)), ignored);
    return fileKind(path) == FileKind::Missing;
}

void removeFile(const std::string& path)
{
    const std::wstring name = wide(path);
    if (::DeleteFileW(name.c_str()) || ::GetLastError() != ERROR_ACCESS_DENIED)
        return;
    // A read-only file refuses to go until the attribute is cleared.
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(name.c_str());
}

}  // namespace zorrt_tool::platform
