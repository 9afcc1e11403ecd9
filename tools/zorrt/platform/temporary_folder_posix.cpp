/*
 * Handles temporary files through TMPDIR and the file system.
 */
#include "temporary_folder.h"

#include "file_status.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zorrt_tool::platform {

std::string defaultTemporaryFolder() { return "/tmp"; }

// The 1 replaces a TMPDIR already set.
void setTemporaryFolder(const std::string& folder) { ::setenv("TMPDIR", folder.c_str(), 1); }

bool removeTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    // The error from remove_all is not used; what is left at path decides the result.
    return fileKind(path) == FileKind::Missing;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace zorrt_tool::platform
