// The library's messages, in English (the primary table) and Japanese, as handed to libvq.
#ifndef ZORRT_DIAGNOSTICS_MESSAGE_CATALOG_H
#define ZORRT_DIAGNOSTICS_MESSAGE_CATALOG_H

#include <libvq.h>

#include <cstdint>

namespace zorrt {

constexpr int32_t messageFacility = 0x3A;
constexpr int32_t catalogSize = 8;

constexpr int32_t messageId(int32_t number) { return (messageFacility << 16) | number; }

}  // namespace zorrt

enum : int32_t {
    ZORRT_FILE_OPEN_FAILED = zorrt::messageId(1),
    ZORRT_FILE_EMPTY = zorrt::messageId(2),
    ZORRT_BAD_INPUT_FILENAME = zorrt::messageId(3),
    ZORRT_UNENCRYPTED_FILE_TYPE = zorrt::messageId(4),
    ZORRT_NO_VERSION_INFO = zorrt::messageId(5),
    ZORRT_VER_INFO = zorrt::messageId(6),
    ZORRT_ERROR_READING_VER_STR = zorrt::messageId(7),
    ZORRT_COULD_NOT_OPEN_FILE = zorrt::messageId(8),
};

namespace zorrt {

// One message in every language the library speaks.
struct CatalogRow {
    int32_t id;
    const char* name;
    const char* english;
    const char* japanese;  // code page 932 bytes, as libvq hands them to the handler
};

// Never changed; libvq keeps pointers into this data while the library is loaded.
extern const MessageTable primaryMessageTable;
extern const LanguageTable japaneseMessageTable;

}  // namespace zorrt

#endif  // ZORRT_DIAGNOSTICS_MESSAGE_CATALOG_H
