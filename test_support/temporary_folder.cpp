#include "temporary_folder.h"

#include "files.h"
#include "interrupted_removal.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// Tests and archives take permissions away; removal needs write and search permission back.
void makeRemovable(const fs::path& root)
{
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(root, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
}

fs::path freshFolderIn(const fs::path& parent)
{
    // create_directory fails on an existing name, so a name taken by another run is never shared.
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = parent / ("zorrt-test-" + std::to_string(random() % 1000000000));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
            return candidate;
        }
    }
    throw std::runtime_error("cannot make a temporary folder in " + parent.string());
}

}  // namespace

TemporaryFolder::TemporaryFolder() : root(freshFolderIn(fs::temp_directory_path())) {}

TemporaryFolder::TemporaryFolder(const fs::path& parent) : root(freshFolderIn(parent)) {}

TemporaryFolder::~TemporaryFolder()
{
    forgetInterruptedRemoval(root);
    // Most folders go at the first try; the walk that restores permissions is for the others.
    std::error_code error;
    if (fs::remove_all(root, error) == static_cast<std::uintmax_t>(-1) || error) {
        makeRemovable(root);
        fs::remove_all(root, error);
    }
}

std::string TemporaryFolder::write(const std::string& name, const std::string& bytes) const
{
    writeAll(*this / name, bytes);
    return path(name);
}

void TemporaryFolder::removeWhenInterrupted() const { armInterruptedRemoval(root); }

}  // namespace testing_support
