// The versions of what zorarchiver is built on, for bug reports.
#include <zorarchiver.h>

#include <archive.h>

const char* zorarchiverLibarchiveVersion() { return archive_version_details(); }
