#include "operations/platform.h"

#include <sys/stat.h>

#include <iostream>

namespace zorrt {
namespace platform {

PathKind pathKind(const char* path)
{
    struct stat status;
    if (path == nullptr || ::stat(path, &status) != 0) return PathKind::missing;
    if (S_ISDIR(status.st_mode)) return PathKind::directory;
    if (S_ISREG(status.st_mode)) return PathKind::regularFile;
    return PathKind::other;
}

std::unique_ptr<std::ifstream> openBinaryInput(const char* path)
{
    return std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
}

void reportUnopenable(const char* path)
{
    std::cerr << std::endl << "COULD NOT OPEN FILE: " << path << "!" << std::endl;
}

FileHandle openFile(const char* path, const char* mode)
{
    return FileHandle(std::fopen(path, mode));
}

bool closeFile(FileHandle file)
{
    return file && std::fclose(file.release()) == 0;
}

void removeFile(const char* path)
{
    std::remove(path);
}

}  // namespace platform
}  // namespace zorrt
