/*
 * Gives a test its own folder under the system's temporary directory, writes files into it, and
 * removes the whole tree when the object is destroyed.
 */
#include "temporary_folder.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder()
{
    // create_directory fails on an existing name, so a name taken by another test is never shared.
    std::random_device seed;
    std::mt19937_64 random(seed());
    // A failed creation, whatever its cause, moves on to another random name; after 100 failures
    // the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("zorrt-test-" + std::to_string(random() % 1000000000));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
            root = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TemporaryFolder::~TemporaryFolder()
{
    // Tests take permissions away; give them back so that everything can be removed.
    std::error_code ignored;
    // The root comes first, because it cannot be listed without its own permissions.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(root, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}

std::string TemporaryFolder::write(const std::string& name, const std::string& bytes) const
{
    const std::string full = path(name);
    // Binary mode keeps Windows from turning each newline into two bytes.
    std::ofstream file(full, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + full);
    return full;
}

}  // namespace testing_support
