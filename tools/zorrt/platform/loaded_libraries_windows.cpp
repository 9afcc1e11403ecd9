/*
 * Asks the loader for the process's modules, resolves their paths through open handles, and reads
 * a library's version from its image in memory. isLibrary depends on the module still being loaded
 * under the given path, since it looks the module up by that name.
 */
#include "loaded_libraries.h"

#include "file_names_windows.h"
#include "path_names.h"

#include <unique_handle_windows.h>

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cctype>

namespace zorrt_tool::platform {

std::vector<std::string> loadedObjects()
{
    std::vector<HMODULE> modules(256);
    DWORD needed = 0;
    // needed comes back in bytes and may exceed room. The list is then fetched again, since more
    // modules can load between two calls.
    for (;;) {
        const DWORD room = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
        if (!::EnumProcessModules(::GetCurrentProcess(), modules.data(), room, &needed))
            return {};
        if (needed <= room)
            break;
        modules.resize(needed / sizeof(HMODULE));
    }
    // Cuts the unused slots: with 8-byte handles, needed = 80 leaves 10 modules.
    modules.resize(needed / sizeof(HMODULE));
    std::vector<std::string> paths;
    for (HMODULE module : modules) {
        wchar_t name[MAX_PATH * 4];
        const DWORD length = ::GetModuleFileNameW(module, name, MAX_PATH * 4);
        // A name that was cut off comes back with the full buffer size as its length, so it is
        // skipped.
        if (length > 0 && length < MAX_PATH * 4)
            paths.push_back(narrow(std::wstring(name, length)));
    }
    return paths;
}

std::string realPath(const std::string& path)
{
    const zorcommon::UniqueHandle file(openForQuery(path, true));
    if (!file.valid())
        return path;
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = 0;
    for (;;) {
        length = ::GetFinalPathNameByHandleW(file.get(), buffer.data(),
                                             static_cast<DWORD>(buffer.size()), 0);
        if (length == 0)
            return path;
        // On success the length leaves out the terminating null and is below the buffer's size;
        // when the buffer is too small, it is the size required.
        if (length < buffer.size())
            break;
        buffer.resize(length + 1);
    }
    buffer.resize(length);
    // The UNC form is tested first because the shorter prefix matches it too: \\?\UNC\server\share
    // becomes \\server\share, and \\?\C:\x becomes C:\x.
    if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0)
        buffer.replace(0, 8, L"\\\\");
    else if (buffer.rfind(L"\\\\?\\", 0) == 0)
        buffer.erase(0, 4);
    return narrow(buffer);
}

bool isLibrary(const std::string& file, const std::string& library, std::string& version)
{
    std::string name = fileNameOf(file);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    // DLLs are named with or without the "lib" of the library's name (zorrt.dll, libvq.dll).
    const std::string bare = library.rfind("lib", 0) == 0 ? library.substr(3) : library;
    if (name != library + ".dll" && name != bare + ".dll")
        return false;
    const HMODULE module = ::GetModuleHandleW(wide(file).c_str());
    // The name alone decides the match, so a module that is not found still counts as the library.
    if (module == nullptr) {
        version = "(no version)";
        return true;
    }
    // A module handle is the address the image is mapped at, and e_lfanew is the offset from there
    // to its NT headers.
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    version = std::to_string(headers->OptionalHeader.MajorImageVersion) + "." +
              std::to_string(headers->OptionalHeader.MinorImageVersion);
    return true;
}

}  // namespace zorrt_tool::platform
