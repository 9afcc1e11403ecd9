// The archive opened once for reading: archive_file_posix.cpp and archive_file_windows.cpp.
#ifndef ZORARCHIVER_ARCHIVE_FILE_H
#define ZORARCHIVER_ARCHIVE_FILE_H

#include <system_error.h>
#ifdef _WIN32
#  include <unique_handle_windows.h>
#else
#  include <unique_descriptor_posix.h>
#endif

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorarchiver {

enum class ArchiveFailureKind {
    None,
    CannotOpen,      // the system refused: `system` says why
    Folder,          // a folder stands at the path
    NotRegularFile,  // a device, a pipe or anything else that is no file on disk
    Empty,
};

// Why an archive could not be opened for reading.
struct ArchiveFailure : zorcommon::Failure<ArchiveFailureKind> {
    using Failure::Failure;

    // The reason for people, to follow the archive's name.
    std::string describe() const
    {
        switch (kind) {
        case ArchiveFailureKind::Folder: return "it is a folder, not an archive";
        case ArchiveFailureKind::NotRegularFile: return "it is not a regular file, not an archive";
        case ArchiveFailureKind::Empty: return "it is empty, not an archive";
        case ArchiveFailureKind::CannotOpen:
        case ArchiveFailureKind::None: break;
        }
        return "cannot open the archive: " + system.text;
    }
};

// An archive opened once for reading: the format reader and any check of its layout read the
// same file, whatever happens to its name meanwhile.
class ArchiveFile {
public:
    ArchiveFile() = default;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Fails for anything but a readable, non-empty regular file.
    ArchiveFailure open(const std::string& path);
    std::uint64_t size() const { return size_; }
    // Exactly size bytes at offset, or false.
    bool readAt(std::uint64_t offset, void* into, std::size_t size) const;

private:
#ifdef _WIN32
    zorcommon::UniqueHandle file_;
#else
    zorcommon::UniqueDescriptor file_;
#endif
    std::uint64_t size_ = 0;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ARCHIVE_FILE_H
