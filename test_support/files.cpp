/*
 * Moves whole files between disk and strings as raw bytes, makes repeatable noise from a seed, and
 * flattens a folder into a sorted list of names that tests can compare directly.
 */
#include "files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a late write error shows in the check below; the
    // destructor would drop it silently.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string pseudoRandom(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(random() & 0xff);
    return data;
}

std::vector<std::string> listTree(const fs::path& folder)
{
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        std::string name = it->path().lexically_relative(folder).generic_u8string();
        // is_directory follows links, so a link to a folder is told apart here and listed without
        // the slash.
        if (it->is_directory() && !it->is_symlink())
            name += '/';
        names.push_back(name);
    }
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testing_support
