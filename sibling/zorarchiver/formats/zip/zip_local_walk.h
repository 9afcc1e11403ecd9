// An archive without a central directory (cut short, or never finished): its local headers one
// after the other, each entry measured by its own header or data descriptor, and whatever
// central records survive after the last one.
#ifndef ZORARCHIVER_ZIP_LOCAL_WALK_H
#define ZORARCHIVER_ZIP_LOCAL_WALK_H

#include "zip_view.h"

namespace zorarchiver {

class ArchiveBytes;

// Fills directory with the entries found, marked incomplete, and one message saying so. Only a
// folder (its name ends in '/') or an entry whose central record survived has a known type;
// every other entry is damaged, so nothing is written under a type it may not have.
void walkLocalHeaders(const ArchiveBytes& bytes, ZipDirectory& directory);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_ZIP_LOCAL_WALK_H
