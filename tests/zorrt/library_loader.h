// Loads and unloads a shared library at run time, as an application that plugs zorrt in would.
#ifndef ZORRT_TESTS_LIBRARY_LOADER_H
#define ZORRT_TESTS_LIBRARY_LOADER_H

#include <string>

namespace testing_support {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* path);
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    ~LoadedLibrary();

    bool loaded() const { return handle != nullptr; }
    // Why loading failed, in the system's words.
    const std::string& error() const { return why; }
    // The address of an exported symbol (a mangled name), or null.
    void* symbol(const char* name) const;
    // Unloads the library; false when the system refused.
    bool unload();

    // Whether the process still holds the library at path, without loading it.
    static bool isLoaded(const char* path);

private:
    void* handle = nullptr;
    std::string why;
};

}  // namespace testing_support

#endif
