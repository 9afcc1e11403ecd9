// What the fuzz targets need from the system and which differs between POSIX and Windows.
#ifndef ZORRT_FUZZ_PLATFORM_H
#define ZORRT_FUZZ_PLATFORM_H

#include <filesystem>
#include <string>

namespace zorfuzz {

// The name as the libraries take it: the file system's bytes on POSIX, the ANSI code page on
// Windows (aborts when that code page cannot spell it).
std::string libraryName(const std::filesystem::path& path);

// Sets the umask to 022 and returns true. False on Windows, which has no mode bits for group and
// others: an extracted file takes the rights that its folder passes on, whatever the archive says.
bool restrictNewModes();

}  // namespace zorfuzz

#endif  // ZORRT_FUZZ_PLATFORM_H
