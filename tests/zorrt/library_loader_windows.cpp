/*
 * Implements LoadedLibrary with the Win32 loader, converting narrow paths from the ANSI code page
 * to wide ones first.
 */
#include "library_loader.h"

#include <wide_names_windows.h>

#include <windows.h>

#include <string>

namespace testing_support {

LoadedLibrary::LoadedLibrary(const char* path)
    : handle(::LoadLibraryW(zorcommon::toWideReplacing(path, CP_ACP).c_str()))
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
    // Cleared even if FreeLibrary failed, so the destructor does not free the handle again.
    handle = nullptr;
    return unloaded;
}

bool LoadedLibrary::isLoaded(const char* path)
{
    // Adds no reference to the module, so there is nothing to release afterwards.
    return ::GetModuleHandleW(zorcommon::toWideReplacing(path, CP_ACP).c_str()) != nullptr;
}

}  // namespace testing_support
