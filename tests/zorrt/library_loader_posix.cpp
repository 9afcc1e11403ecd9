/*
 * Implements LoadedLibrary with the dl functions, holding one reference from construction until
 * unload or destruction.
 */
#include "library_loader.h"

#include <dlfcn.h>

namespace testing_support {

LoadedLibrary::LoadedLibrary(const char* path) : handle(::dlopen(path, RTLD_NOW | RTLD_LOCAL))
{
    if (handle == nullptr)
        why = ::dlerror();
}

LoadedLibrary::~LoadedLibrary() { unload(); }

void* LoadedLibrary::symbol(const char* name) const
{
    return handle != nullptr ? ::dlsym(handle, name) : nullptr;
}

bool LoadedLibrary::unload()
{
    if (handle == nullptr)
        return true;
    const bool unloaded = ::dlclose(handle) == 0;
    // Cleared even if dlclose failed, so the destructor does not close the handle again; a
    // repeated unload returns true.
    handle = nullptr;
    return unloaded;
}

bool LoadedLibrary::isLoaded(const char* path)
{
    void* const held = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (held != nullptr)
        ::dlclose(held);  // NOLOAD still counted a reference
    return held != nullptr;
}

}  // namespace testing_support
