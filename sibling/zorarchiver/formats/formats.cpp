// The formats the library reads: a new one is a folder beside zip/ and a line here.
#include "archive_format.h"
#include "zip_reader.h"

#include <cstring>

namespace zorarchiver {

const ArchiveFormat* formatNamed(const char* name)
{
    const ArchiveFormat* const formats[] = {&zipFormat()};
    for (const ArchiveFormat* format : formats)
        if (std::strcmp(format->name, name) == 0)
            return format;
    return nullptr;
}

}  // namespace zorarchiver
