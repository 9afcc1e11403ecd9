// What zorrt's unit tests need from the system and which differs between POSIX and Windows.
#ifndef ZORRT_TESTS_TEST_PLATFORM_H
#define ZORRT_TESTS_TEST_PLATFORM_H

#include "environment.h"

#include <filesystem>
#include <string>

namespace testing_support {

inline void setEnvironment(const std::string& name, const std::string& value)
{
    setEnvironment(name.c_str(), value.c_str());
}
inline void unsetEnvironment(const std::string& name) { setEnvironment(name.c_str(), nullptr); }

// The descriptors (POSIX) or handles (Windows) the process holds: a leak raises it.
int openHandleCount();

// Shift-JIS (code page 932) bytes as UTF-8.
std::string fromCodePage932(const std::string& text);

// The name as the exported functions take it: the file system's bytes on POSIX, the ANSI code
// page on Windows. Empty when that code page cannot spell it.
std::string narrowName(const std::filesystem::path& path);

// A device that the CRT's status query reports as one: /dev/null. Null on Windows, where wine's
// stat does not find NUL, so the case would test wine.
const char* nullDevice();

// Creates path as a new empty file only its owner may use, as libvq does; false when the name
// is taken.
bool createPrivateFile(const std::string& path);

// A FIFO opened for reading without waiting for a writer.
class FifoReader {
public:
    explicit FifoReader(const std::string& path);
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool opened() const { return descriptor >= 0; }
    // What has arrived so far, read without waiting.
    std::string available();

private:
    int descriptor = -1;
};

// Makes a link to a folder: a symbolic link on POSIX, a junction on Windows (which needs no
// privilege); false when the system cannot.
bool makeFolderLink(const std::string& folder, const std::string& link);

// Hands the file to another user; false without the privilege to.
bool giveToAnotherOwner(const std::string& path);

// A file that exists but that this process cannot open while the object lives: no read
// permission on POSIX (which root ignores), held open without sharing on Windows.
class UnreadableFile {
public:
    explicit UnreadableFile(const std::string& path);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    bool unreadable() const { return held; }

private:
    std::string path;
    void* handle = nullptr;
    bool held = false;
};

}  // namespace testing_support

#endif
