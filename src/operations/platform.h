// The few platform calls of the library, so that another platform swaps one file.
#ifndef ZORRT_OPERATIONS_PLATFORM_H
#define ZORRT_OPERATIONS_PLATFORM_H

#include <cstdio>
#include <fstream>
#include <memory>

namespace zorrt {
namespace platform {

enum class PathKind { missing, directory, regularFile, other };

// What the path names; missing when its status cannot be queried.
PathKind pathKind(const char* path);

// The file opened read-only in binary mode; the stream is not open when that failed.
std::unique_ptr<std::ifstream> openBinaryInput(const char* path);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
typedef std::unique_ptr<std::FILE, FileCloser> FileHandle;

// fopen in binary mode ("rb" or "wb").
FileHandle openFile(const char* path, const char* mode);

// Opens for binary writing the file that vqTmpnam has just named, without following a link or
// truncating anything. A libvq may name a file without making it: a name that holds nothing is
// created exclusively, for the owner alone. Null unless the name then holds an empty regular
// file of the effective user with one link: anything else was put there by someone else.
FileHandle openFreshTemporary(const char* path);

// Closes the file; false when pending data could not be written.
bool closeFile(FileHandle file);

void removeFile(const char* path);

}  // namespace platform
}  // namespace zorrt

#endif  // ZORRT_OPERATIONS_PLATFORM_H
