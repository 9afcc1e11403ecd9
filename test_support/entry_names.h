// How names reach libarchive's zip writer on each system (entry_names_posix.cpp,
// entry_names_windows.cpp): its writer on Windows converts names from their wide form only.
#ifndef ZORRT_TEST_SUPPORT_ENTRY_NAMES_H
#define ZORRT_TEST_SUPPORT_ENTRY_NAMES_H

#include <filesystem>
#include <string>

struct archive;
struct archive_entry;

namespace testing_support {

// Gives an entry being written its name or link target, from UTF-8.
enum class EntryText { Path, SymbolicLink, HardLink };
void setEntryText(archive_entry* entry, EntryText which, const std::string& utf8);
// archive_write_open_filename for any path, however the system spells it.
int openForWriting(archive* writer, const std::filesystem::path& path);

}  // namespace testing_support

#endif  // ZORRT_TEST_SUPPORT_ENTRY_NAMES_H
