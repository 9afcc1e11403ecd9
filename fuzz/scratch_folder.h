// A fresh private folder under TMPDIR (or /tmp), removed with everything in it.
#ifndef ZORRT_FUZZ_SCRATCH_FOLDER_H
#define ZORRT_FUZZ_SCRATCH_FOLDER_H

#include <filesystem>
#include <string>

namespace zorfuzz {

class ScratchFolder {
public:
    // Made inside parent, or inside TMPDIR (else /tmp) when parent is empty.
    explicit ScratchFolder(const std::filesystem::path& parent = {});
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes size bytes at data as the file at path, replacing it; aborts when that fails.
void writeBytes(const std::filesystem::path& path, const unsigned char* data, std::size_t size);

}  // namespace zorfuzz

#endif  // ZORRT_FUZZ_SCRATCH_FOLDER_H
