#include "output_file.h"

#include "temporary_file.h"

#include <sys/stat.h>

#include <cerrno>

namespace zorrt_tool {
namespace {

// A replaced file keeps its permissions; a new one gets what the umask allows, like a shell
// redirection.
unsigned permissionsFor(const std::string& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) return status.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool writeOutputFile(const std::string& path, const unsigned char* data, std::size_t size,
                     ExistingOutput existing, std::string& error)
{
    if (existing == ExistingOutput::Keep && pathExists(path)) {
        error = "'" + path + "' exists; give --force to overwrite it";
        return false;
    }
    TemporaryFile file(path + ".", "");
    const bool done = file.isOpen() && file.write(data, size) &&
                      file.finish(permissionsFor(path)) &&
                      file.putInPlace(path, existing == ExistingOutput::Replace);
    if (!done) {
        // Someone made the file between the check above and the rename.
        error = file.errorNumber() == EEXIST && existing == ExistingOutput::Keep
                    ? "'" + path + "' exists; give --force to overwrite it"
                    : file.error();
    }
    return done;
}

bool pathExists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace zorrt_tool
