/*
 * Hands UTF-8 names and native paths to libarchive on POSIX. The names go through its UTF-8
 * setters, so the locale plays no part in setting them.
 */
#include "entry_names.h"

#include <archive.h>
#include <archive_entry.h>

namespace testing_support {

void setEntryText(archive_entry* entry, EntryText which, const std::string& utf8)
{
    switch (which) {
    case EntryText::Path: archive_entry_set_pathname_utf8(entry, utf8.c_str()); break;
    case EntryText::SymbolicLink: archive_entry_set_symlink_utf8(entry, utf8.c_str()); break;
    case EntryText::HardLink: archive_entry_set_hardlink_utf8(entry, utf8.c_str()); break;
    }
}

int openForWriting(archive* writer, const std::filesystem::path& path)
{
    // Paths are narrow here already; the result is libarchive's own status code, ARCHIVE_OK on
    // success.
    return archive_write_open_filename(writer, path.c_str());
}

}  // namespace testing_support
