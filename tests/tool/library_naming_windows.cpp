/*
 * Gives libraries their DLL names and stages a private copy of the tool whose libvq claims another
 * version. swapInLibvq copies the program and the DLLs beside it into the folder, then
 * setImageVersion patches the copied libvq, so the built files stay untouched. The returned
 * environment is empty because Windows looks for DLLs in the program's own folder first.
 */
#include "library_naming.h"

#include "tool_runner.h"

#include <cstdint>
#include <stdexcept>

namespace tool_test {

// libvq keeps its prefix; the other DLLs are named without it (zorrt.dll).
std::string libraryFileName(const std::string& library)
{
    return (library == "libvq" ? library : library.substr(3)) + ".dll";
}

std::string shownLibraryVersion() { return "1.0"; }

namespace {

// Where a PE image keeps its major and minor image version: in the optional header, after the
// "PE\0\0" signature and the 20-byte file header.
constexpr std::size_t kHeaderOffsetAt = 0x3C;
constexpr std::size_t kImageVersionInOptionalHeader = 44;

void setImageVersion(const std::filesystem::path& file, std::uint16_t major, std::uint16_t minor)
{
    std::string image = readFile(file);
    if (image.size() < kHeaderOffsetAt + 4)
        throw std::runtime_error("no PE image: " + file.string());
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(image.at(at)); };
    // The offset is little-endian; the top byte is widened before its shift so that 0x80 or more
    // cannot reach an int's sign bit.
    const std::size_t headers = byte(kHeaderOffsetAt) | byte(kHeaderOffsetAt + 1) << 8 |
                                byte(kHeaderOffsetAt + 2) << 16 |
                                static_cast<std::size_t>(byte(kHeaderOffsetAt + 3)) << 24;
    // With headers at 128 the version starts at 128 + 4 + 20 + 44 = 196, so the file must hold at
    // least 200 bytes.
    const std::size_t at = headers + 4 + 20 + kImageVersionInOptionalHeader;
    if (image.compare(headers, 4, std::string("PE\0\0", 4)) != 0 || at + 4 > image.size())
        throw std::runtime_error("no PE image: " + file.string());
    // Low byte first: 1.7 is stored as 01 00 07 00.
    image[at] = static_cast<char>(major & 0xFF);
    image[at + 1] = static_cast<char>(major >> 8);
    image[at + 2] = static_cast<char>(minor & 0xFF);
    image[at + 3] = static_cast<char>(minor >> 8);
    writeFile(file, image);
}

}  // namespace

SwappedLibrary swapInLibvq(const std::filesystem::path& folder, const std::string& tool,
                           const std::string&)
{
    const std::filesystem::path built = std::filesystem::path(tool).parent_path();
    std::filesystem::copy_file(tool, folder / std::filesystem::path(tool).filename());
    for (const auto& entry : std::filesystem::directory_iterator(built))
        if (entry.path().extension() == ".dll")
            std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    setImageVersion(folder / "libvq.dll", 1, 7);
    const std::filesystem::path program = folder / std::filesystem::path(tool).filename();
    return {program.string(), {}, "libvq 1.7", folder / "libvq.dll"};
}

}  // namespace tool_test
