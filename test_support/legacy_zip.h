// Zips as DOS and Windows archivers write them: names and comments in a legacy code page, the
// UTF-8 flag only where the test sets it, folders in DOS attributes, comments on entries and on
// the archive. Stored entries, crafted byte by byte.
#ifndef ZORRT_TEST_SUPPORT_LEGACY_ZIP_H
#define ZORRT_TEST_SUPPORT_LEGACY_ZIP_H

#include <string>
#include <vector>

namespace testing_support {

struct LegacyEntry {
    std::string name;  // the bytes stored; a folder's end in '/' or '\\'
    std::string data;
    bool folder = false;
    bool utf8 = false;  // general purpose flag bit 11
    bool dos = true;    // made by DOS (attributes); otherwise by Unix (a mode)
    std::string comment;
};

// The whole zip, its end record holding comment.
std::string legacyZip(const std::vector<LegacyEntry>& entries, const std::string& comment = "");

}  // namespace testing_support

#endif  // ZORRT_TEST_SUPPORT_LEGACY_ZIP_H
