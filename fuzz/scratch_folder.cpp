/*
 * Creates a randomly named directory and deletes it with its contents when the owning object dies.
 * The constructor records the path only once the directory exists; the destructor tries a plain
 * removal first, and only if that fails adds owner permissions and tries again. writeBytes takes
 * any path and does not use the class.
 */
#include "scratch_folder.h"

#include "check.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace zorfuzz {
namespace {

fs::path temporaryRoot()
{
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir != nullptr && *tmpdir != '\0' ? fs::path(tmpdir) : fs::temp_directory_path();
}

// An archive may leave folders without write or search permission; removal needs both.
void makeRemovable(const fs::path& root)
{
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    // A directory is entered on the increment, so rights added in the body are in place before its
    // entries are read.
    for (fs::recursive_directory_iterator it(root, ignored), end; !ignored && it != end;
         it.increment(ignored)) {
        // permissions follows links, so a linked directory is skipped lest a target outside the
        // tree change.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
}

}  // namespace

ScratchFolder::ScratchFolder(const fs::path& parent)
{
    // create_directory fails on an existing name, so a folder is never shared.
    const fs::path root = parent.empty() ? temporaryRoot() : parent;
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = root / ("zorfuzz-" + std::to_string(random() % 1000000000));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            // Asks for mode 0700, whatever the umask left.
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
            path_ = candidate;
            return;
        }
    }
    require(false, "cannot make a scratch folder");
}

ScratchFolder::~ScratchFolder()
{
    std::error_code error;
    if (fs::remove_all(path_, error) == static_cast<std::uintmax_t>(-1) || error) {
        makeRemovable(path_);
        fs::remove_all(path_, error);
    }
}

void writeBytes(const fs::path& path, const unsigned char* data, std::size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    require(file.is_open(), "cannot write a scratch file");
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a late write error still reaches the check below.
    file.close();
    require(!file.fail(), "cannot write a scratch file");
}

}  // namespace zorfuzz
