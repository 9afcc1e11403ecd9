// libvq: message tables, message formatting and temporary file names.
#ifndef LIBVQ_H
#define LIBVQ_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(LIBVQ_BUILDING)
#    define VQ_API __declspec(dllexport)
// LIBVQ_STATIC: linked into the program itself (a static build, a test's fake).
#  elif defined(LIBVQ_STATIC)
#    define VQ_API
#  else
#    define VQ_API __declspec(dllimport)
#  endif
#else
#  define VQ_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A facility's primary table (64-bit layout, 40 bytes). libvq keeps the pointer, so the table
// and everything it points to must stay valid while it is registered.
typedef struct MessageTable {
    int32_t count;                 // number of messages
    int32_t facility;              // upper 16 bits of every identifier
    const int32_t* ids;            // count identifiers
    const char* const* names;      // count symbolic names
    const char* const* templates;  // count templates of the primary language
    const char* reserved;          // an empty text
} MessageTable;

// A facility's templates in one more language (64-bit layout, 32 bytes); every field points to
// its value. Kept by pointer like MessageTable.
typedef struct LanguageTable {
    const int32_t* facility;
    const int32_t* const* ids;            // the same identifiers as the primary table
    const char* const* const* templates;  // templates in the order of ids
    const int32_t* count;
} LanguageTable;

typedef struct vq_memory_context vq_memory_context;
typedef struct vq_message_context vq_message_context;

// The process-wide registry of message tables.
VQ_API vq_memory_context* vqGetMemoryContext(void);
// The process-wide formatter, which reads the registry in the current language.
VQ_API vq_message_context* vqGetMessageContext(void);

// Registers a facility's primary table, replacing an earlier one of the same facility.
// 0 on success, -1 for a null or malformed table.
VQ_API int vq_mem_add_primary_message_table(vq_memory_context* ctx, const MessageTable* table);
// Registers templates of language ("ja", "en", ...) for a facility. 0 on success, -1 otherwise.
VQ_API int vq_mem_add_language(vq_memory_context* ctx, const char* language,
                               const LanguageTable* table);
// Removes a primary table and the languages registered for its facility. 0 if it was registered.
VQ_API int vq_mem_remove_primary_message_table(vq_memory_context* ctx, const MessageTable* table);

// Formats message id into buffer (room bytes, terminator included) with args, a list of
// zero-terminated texts: %s takes the next argument, %1 to %9 name one by position, %% is a
// percent sign; a null argument prints as "(null)". A text longer than the room is cut, never
// inside a multi-byte character. Result: characters written (terminator excluded), or a value
// below 1 when nothing was produced (unknown id, no room).
VQ_API int vq_vsprintm(vq_message_context* ctx, char* buffer, size_t room, int32_t id,
                       va_list args);

// Chooses the message language: "ja..." selects Japanese, anything else English. Null restores
// the choice from the environment (LC_ALL, LC_MESSAGES, LANG: the first set and non-empty);
// with none set, Windows follows the user's interface language and other systems take English.
VQ_API void vqSetLanguage(const char* language);
// The language in use: "ja" or "en".
VQ_API const char* vqGetLanguage(void);

// Room a temporary name may need.
#define VQ_TMPNAM_SIZE 1296

// Creates a new, empty temporary file, exclusively and readable by its owner only, in TMPDIR
// or else /tmp (on Windows the user's temporary folder, by its short name when the ANSI code
// page cannot spell it), and writes its name into buffer (size bytes). Returns buffer, or null
// when no file could be made (the buffer then holds an empty text if size > 0).
VQ_API char* vqTmpnam(char* buffer, size_t size);

#ifdef __cplusplus
}  // extern "C"

// Both records are read by other builds of this library: their 64-bit layouts are fixed.
#  define VQ_PIN_OFFSET(type, field, offset) \
    static_assert(sizeof(void*) != 8 || offsetof(type, field) == (offset), #type " layout")
VQ_PIN_OFFSET(MessageTable, count, 0);
VQ_PIN_OFFSET(MessageTable, facility, 4);
VQ_PIN_OFFSET(MessageTable, ids, 8);
VQ_PIN_OFFSET(MessageTable, names, 16);
VQ_PIN_OFFSET(MessageTable, templates, 24);
VQ_PIN_OFFSET(MessageTable, reserved, 32);
VQ_PIN_OFFSET(LanguageTable, facility, 0);
VQ_PIN_OFFSET(LanguageTable, ids, 8);
VQ_PIN_OFFSET(LanguageTable, templates, 16);
VQ_PIN_OFFSET(LanguageTable, count, 24);
#  undef VQ_PIN_OFFSET
static_assert(sizeof(void*) != 8 || sizeof(MessageTable) == 40, "MessageTable is 40 bytes");
static_assert(sizeof(void*) != 8 || sizeof(LanguageTable) == 32, "LanguageTable is 32 bytes");
#endif

#endif  // LIBVQ_H
