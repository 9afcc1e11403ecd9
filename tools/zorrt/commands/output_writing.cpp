#include "output_writing.h"

#include "../console.h"
#include "exit_status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zorrt_tool {

int writeOutput(const std::string& path, const ZorByteArray& bytes, ExistingOutput existing,
                Console& console)
{
    std::string error;
    if (writeOutputFile(path, bytes.getData(), static_cast<std::size_t>(bytes.getSize()), existing,
                        error))
        return kSuccess;
    console.error(error);
    return kFailure;
}

bool writeToStandardOutput(const void* data, std::size_t size, Console& console)
{
    if (std::fwrite(data, 1, size, stdout) == size)
        return true;
    const int error = errno;
    console.error(std::string("cannot write to standard output: ") + std::strerror(error));
    return false;
}

}  // namespace zorrt_tool
