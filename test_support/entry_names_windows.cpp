/*
 * Hands names and paths to libarchive in wide form on Windows, where its writer converts names
 * from that form only.
 */
#include "entry_names.h"

#include <archive.h>
#include <archive_entry.h>

namespace testing_support {

void setEntryText(archive_entry* entry, EntryText which, const std::string& utf8)
{
    // u8path decodes the bytes as UTF-8 whatever the ANSI code page is.
    const std::wstring wide = std::filesystem::u8path(utf8).wstring();
    switch (which) {
    case EntryText::Path: archive_entry_copy_pathname_w(entry, wide.c_str()); break;
    case EntryText::SymbolicLink: archive_entry_copy_symlink_w(entry, wide.c_str()); break;
    case EntryText::HardLink: archive_entry_copy_hardlink_w(entry, wide.c_str()); break;
    }
}

// A path's native characters are wide here, so nothing is converted and no character lost.
int openForWriting(archive* writer, const std::filesystem::path& path)
{
    return archive_write_open_filename_w(writer, path.c_str());
}

}  // namespace testing_support
