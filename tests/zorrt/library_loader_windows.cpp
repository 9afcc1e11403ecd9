#include "library_loader.h"

#include <windows.h>

#include <string>

namespace testing_support {

namespace {

std::wstring wide(const char* path)
{
    const int length = ::MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    std::wstring text(length > 0 ? length : 1, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, path, -1, &text[0], length);
    text.resize(text.size() - 1);
    return text;
}

}  // namespace

LoadedLibrary::LoadedLibrary(const char* path) : handle(::LoadLibraryW(wide(path).c_str()))
{
    if (handle == nullptr)
        why = "LoadLibraryW failed with error " + std::to_string(::GetLastError());
}

LoadedLibrary::~LoadedLibrary() { unload(); }

void* LoadedLibrary::symbol(const char* name) const
{
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name));
}

bool LoadedLibrary::unload()
{
    if (handle == nullptr)
        return true;
    const bool unloaded = ::FreeLibrary(static_cast<HMODULE>(handle)) != 0;
    handle = nullptr;
    return unloaded;
}

bool LoadedLibrary::isLoaded(const char* path)
{
    return ::GetModuleHandleW(wide(path).c_str()) != nullptr;
}

}  // namespace testing_support
