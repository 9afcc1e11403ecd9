// Whole files in and out, and what a folder holds, as the tests, fuzz targets and benchmarks
// compare them.
#ifndef ZORRT_TEST_SUPPORT_FILES_H
#define ZORRT_TEST_SUPPORT_FILES_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The file's bytes; empty when it cannot be read.
std::string readAll(const std::filesystem::path& path);
// Writes bytes as the file at path, replacing it; throws std::runtime_error when that fails.
void writeAll(const std::filesystem::path& path, std::string_view bytes);
// size bytes that compress badly, the same for the same seed.
std::string pseudoRandom(std::size_t size, std::uint32_t seed);
// Names under folder, relative, '/'-separated, sorted; folders end in '/'.
std::vector<std::string> listTree(const std::filesystem::path& folder);

}  // namespace testing_support

#endif  // ZORRT_TEST_SUPPORT_FILES_H
