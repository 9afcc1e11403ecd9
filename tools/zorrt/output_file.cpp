#include "output_file.h"

#include "platform.h"
#include "shown_name.h"
#include "temporary_file.h"

#include <cerrno>

namespace zorrt_tool {
namespace {

// A replaced file keeps its permissions; a new one gets what the umask allows, like a shell
// redirection.
unsigned permissionsFor(const std::string& path)
{
    unsigned permissions = 0;
    return platform::permissionsOf(path, permissions) ? permissions
                                                      : platform::permissionsForNewFile();
}

std::string existsMessage(const std::string& path)
{
    return quotedName(path) + " exists; give --force to overwrite it";
}

// A temporary file beside target, flushed and renamed over it.
bool replaceWhole(const std::string& target, const unsigned char* data, std::size_t size,
                  ExistingOutput existing, std::string& error)
{
    TemporaryFile file(target + ".", "");
    const bool done = file.isOpen() && file.write(data, size) &&
                      file.finish(permissionsFor(target)) &&
                      file.putInPlace(target, existing == ExistingOutput::Replace);
    if (!done) {
        // Someone made the file between the check and the rename.
        error = file.errorNumber() == EEXIST && existing == ExistingOutput::Keep
                    ? existsMessage(target)
                    : file.error();
    }
    return done;
}

}  // namespace

bool writeOutputFile(const std::string& path, const unsigned char* data, std::size_t size,
                     ExistingOutput existing, std::string& error)
{
    const platform::FileKind kind = platform::fileKind(path);
    if (existing == ExistingOutput::Keep && kind != platform::FileKind::Missing) {
        error = existsMessage(path);
        return false;
    }
    // A link stays: its target is what gets replaced, beside the target.
    std::string target = path;
    std::string reason;
    if (kind == platform::FileKind::Link && !platform::resolveLinks(path, target, reason)) {
        error = "cannot follow the link " + quotedName(path) + ": " + reason;
        return false;
    }
    const platform::FileKind targetKind =
        kind == platform::FileKind::Link ? platform::fileKind(target) : kind;
    if (targetKind == platform::FileKind::Directory) {
        error = "cannot write " + quotedName(path) + ": it is a folder";
        return false;
    }
    // A FIFO or a device is written to, never replaced by a regular file.
    if (targetKind == platform::FileKind::Other) {
        switch (platform::writeToExisting(target, data, size, reason)) {
        case platform::DirectWrite::Written: return true;
        case platform::DirectWrite::Failed:
            error = "cannot write " + quotedName(path) + ": " + reason;
            return false;
        case platform::DirectWrite::IsRegular:
            break;  // it was swapped for a regular file meanwhile: replace that whole
        }
    }
    return replaceWhole(target, data, size, existing, error);
}

bool pathExists(const std::string& path)
{
    return platform::fileKind(path) != platform::FileKind::Missing;
}

}  // namespace zorrt_tool
