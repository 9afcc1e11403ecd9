/*
 * Takes the arguments from the wide command line as UTF-8 and finds, for a name among them, a
 * narrow spelling that libraries taking ANSI names can open. libraryName tries the exact code page
 * conversion first and turns to the disk only when that fails, since a file or folder has to exist
 * before it can have a short name. The standard streams go into binary mode, and the time zone
 * needs no work here.
 */
#include "command_line.h"

#include <printable_name.h>
#include <system_text_windows.h>
#include <unique_handle_windows.h>
#include <wide_names_windows.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace zorrt_tool::platform {
namespace {

// The short form of an existing path (each component that has a short name takes it), or empty.
std::wstring shortForm(const std::wstring& path)
{
    // Without a buffer the call returns the size with the terminating null, with one the length
    // without it. For a short path of 10 characters these are 11 and 10, so a second result of 11
    // or more means that the path grew in between and did not fit.
    const DWORD needed = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (needed == 0)
        return std::wstring();
    std::wstring result(needed, L'\0');
    const DWORD length = ::GetShortPathNameW(path.c_str(), result.data(), needed);
    if (length == 0 || length >= needed)
        return std::wstring();
    result.resize(length);
    return result;
}

bool exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Makes path and the folders missing above it, through the wide calls.
zorcommon::SystemError makeFolders(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> missing;
    // Gathers from the deepest folder upwards: with only C:\a there, C:\a\b\c gives C:\a\b\c and
    // then C:\a\b. The loop below runs backwards, so that each parent is made before its child. A
    // root is its own parent, hence the break.
    for (std::filesystem::path at = path; !at.empty() && !exists(at.wstring());
         at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path())
            break;
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
        if (!::CreateDirectoryW(folder->wstring().c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS)
            return zorcommon::lastWin32Error();
    return {};
}

std::string codePageText() { return "code page " + std::to_string(::GetACP()); }

}  // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    const zorcommon::LocalPointer<LPWSTR> wideArguments(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (wideArguments == nullptr)
        return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(zorcommon::fromWideReplacing(wideArguments.get()[i], CP_UTF8));
    return arguments;
}

bool libraryName(const std::string& typed, bool makeFolder, std::string& narrow,
                 std::string& problem)
{
    std::wstring wide;
    if (!zorcommon::toWide(typed, CP_UTF8, wide) || zorcommon::toAnsiExactly(wide, narrow))
        return true;
    const std::string shown = zorcommon::quotedName(typed);
    if (makeFolder && !exists(wide)) {
        if (const zorcommon::SystemError error = makeFolders(std::filesystem::path(wide))) {
            problem = "cannot create the destination " + shown + ": " + error.text;
            return false;
        }
    }
    if (!exists(wide)) {
        problem = shown + " cannot be spelled in " + codePageText() + ", and there is no such file";
        return false;
    }
    // shortForm gives an empty string on failure, which must not pass for a name. Where the volume
    // keeps no short names, the long path comes back and fails the exact conversion again.
    if (zorcommon::toAnsiExactly(shortForm(wide), narrow) && !narrow.empty())
        return true;
    problem = shown + " cannot be spelled in " + codePageText() + ", and it has no short name";
    return false;
}

void settleTimeZone() {}

void prepareStandardStreams()
{
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace zorrt_tool::platform
